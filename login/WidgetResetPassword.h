// The password reset dialog: phone and picture code, then the SMS code and new password, then the done page.
#pragma once

#include "login/RegisterDialogBase.h"

class WidgetResetPasswordFirst;

class WidgetResetPassword : public RegisterDialogBase
{
    Q_OBJECT
public:
    WidgetResetPassword();

    WidgetResetPasswordFirst *firstPage() const { return m_first; }

private:
    WidgetResetPasswordFirst *m_first = nullptr;
};
