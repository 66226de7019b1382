// The teacher login window.
#pragma once

#include "login/baseloginwidget.h"

class teacherloginwidget : public baseloginwidget
{
    Q_OBJECT
public:
    explicit teacherloginwidget(QWidget *parent = nullptr);
};
