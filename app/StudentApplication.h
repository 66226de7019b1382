// The application object of the student role.
#pragma once

#include "app/BaseApplication.h"

class StudentApplication : public BaseApplication
{
    Q_OBJECT
public:
    using BaseApplication::BaseApplication;

    void initialize() override;
    LoginWindowBase *createStudentLoginWidget() override;
};
