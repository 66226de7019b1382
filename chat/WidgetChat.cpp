#include "chat/WidgetChat.h"

WidgetChat::WidgetChat(QWidget *parent)
    : WidgetChatBase(parent)
{
    setObjectName(QStringLiteral("WidgetChat"));
}
