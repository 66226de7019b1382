// The student's schedule window. Until it is built it is the home page's stand-in under its own name:
// who signed in, the account menu, today's lessons and the student start-up answers.
#pragma once

#include "home/StudentHomePage.h"

class CourseMainWidget : public StudentHomePage
{
    Q_OBJECT
public:
    explicit CourseMainWidget(QWidget *parent = nullptr);
};
