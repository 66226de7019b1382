#include "chat/WidgetChatBase.h"

WidgetChatBase::WidgetChatBase(QWidget *parent)
    : QWidget(parent)
{
    resize(280, 320);
}
