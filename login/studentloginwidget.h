// The student login window.
#pragma once

#include "login/basestudentloginwidget.h"

// Adds only a name, a loading text and the password reset; signing in stays inherited.
class studentloginwidget : public basestudentloginwidget
{
    Q_OBJECT
public:
    explicit studentloginwidget(Hooks hooks, QWidget *parent = nullptr);

    void init() override;
    void openForgotPassword() override;
};
