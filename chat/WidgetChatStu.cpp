#include "chat/WidgetChatStu.h"

WidgetChatStu::WidgetChatStu(QWidget *parent)
    : WidgetChatBase(parent)
{
    setObjectName(QStringLiteral("WidgetChatStu"));
}
