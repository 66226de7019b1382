#include "chat/WidgetChatDisplay.h"

WidgetChatDisplay::WidgetChatDisplay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetChatDisplay"));
}
