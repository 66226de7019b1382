#include "login/studentloginwidget.h"

studentloginwidget::studentloginwidget(QWidget *parent)
    : basestudentloginwidget(parent)
{
    setObjectName(QStringLiteral("studentloginwidget"));
}
