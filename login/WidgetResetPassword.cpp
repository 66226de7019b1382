/*
 * Creates the first page inside the dialog's stack, then hands it to setUpPages with the reset
 * mode.
 */
#include "login/WidgetResetPassword.h"

#include "login/WidgetResetPasswordFirst.h"

WidgetResetPassword::WidgetResetPassword()
{
    setObjectName(QStringLiteral("WidgetResetPassword"));
    m_first = new WidgetResetPasswordFirst(stack());
    setUpPages(m_first, WidgetRegisterSecond::ResetMode);
}
