/*
 * Creates the first page inside the dialog's stack, then hands it to setUpPages with the
 * registration mode.
 */
#include "login/WidgetRegister.h"

#include "login/WidgetRegisterFirst.h"

WidgetRegister::WidgetRegister()
{
    setObjectName(QStringLiteral("WidgetRegister"));
    m_first = new WidgetRegisterFirst(stack());
    setUpPages(m_first, WidgetRegisterSecond::RegisterMode);
}
