// The teacher's phrase chat panel in class.
#pragma once

#include "chat/WidgetChatBase.h"

class WidgetChat : public WidgetChatBase
{
    Q_OBJECT
public:
    explicit WidgetChat(QWidget *parent = nullptr);
};
