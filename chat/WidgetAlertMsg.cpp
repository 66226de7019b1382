#include "chat/WidgetAlertMsg.h"

WidgetAlertMsg::WidgetAlertMsg(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetAlertMsg"));
}

void WidgetAlertMsg::reloadList() { }
