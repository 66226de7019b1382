#include "login/teacherloginwidget.h"

teacherloginwidget::teacherloginwidget(QWidget *parent)
    : baseloginwidget(parent)
{
    setObjectName(QStringLiteral("teacherloginwidget"));
}
