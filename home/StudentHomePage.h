// The student's home page (a plain window showing who signed in until the home page is built).
#pragma once

#include "home/BaseCourseMainWidget.h"

class StudentHomePage : public BaseCourseMainWidget
{
    Q_OBJECT
public:
    explicit StudentHomePage(QWidget *parent = nullptr);
};
