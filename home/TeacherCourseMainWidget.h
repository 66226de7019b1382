// The teacher's main window (a plain window showing who signed in until the schedule window is built).
#pragma once

#include "home/BaseCourseMainWidget.h"

class TeacherCourseMainWidget : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    explicit TeacherCourseMainWidget(QWidget *parent = nullptr);
};
