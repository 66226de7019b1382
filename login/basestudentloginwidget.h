// Base of the student login windows (password and SMS-code login).
#pragma once

#include "login/baseloginwidget.h"

class basestudentloginwidget : public baseloginwidget
{
    Q_OBJECT
public:
    using baseloginwidget::baseloginwidget;
};
