// The registration dialog: phone and birthday, then the SMS code and password, then the done page.
#pragma once

#include "login/RegisterDialogBase.h"

class WidgetRegisterFirst;

class WidgetRegister : public RegisterDialogBase
{
    Q_OBJECT
public:
    WidgetRegister();

    WidgetRegisterFirst *firstPage() const { return m_first; }

private:
    WidgetRegisterFirst *m_first = nullptr;
};
