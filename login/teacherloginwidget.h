// The teacher's login window: user name (email) and password.
#pragma once

#include "login/baseloginwidget.h"

class teacherloginwidget : public baseloginwidget
{
    Q_OBJECT
public:
    explicit teacherloginwidget(Hooks hooks, QWidget *parent = nullptr);

    void init() override;
    void jumpToMainWidget() override;
    void openForgotPassword() override;
};
