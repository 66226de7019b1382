// The application object of the teacher role.
#pragma once

#include "app/BaseApplication.h"

class TeacherApplication : public BaseApplication
{
    Q_OBJECT
public:
    using BaseApplication::BaseApplication;

    void initialize() override;
    LoginWindowBase *createTeacherLoginWidget() override;
};
