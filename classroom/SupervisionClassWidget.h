// The class window of a supervising user (its own steps arrive with the supervision work; until then the shared window).
#pragma once

#include "classroom/ClassWidget.h"

class SupervisionClassWidget : public ClassWidget
{
    Q_OBJECT
public:
    explicit SupervisionClassWidget(WidgetClassRoom *room);
    ~SupervisionClassWidget() override;
};
