// The student's schedule window (a plain window showing who signed in until the schedule window is built).
#pragma once

#include "home/BaseCourseMainWidget.h"

class CourseMainWidget : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    explicit CourseMainWidget(QWidget *parent = nullptr);
};
