// The student's phrase chat panel in class.
#pragma once

#include "chat/WidgetChatBase.h"

class WidgetChatStu : public WidgetChatBase
{
    Q_OBJECT
public:
    explicit WidgetChatStu(QWidget *parent = nullptr);
};
