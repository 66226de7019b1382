#include "classroom/SupervisionClassWidget.h"

SupervisionClassWidget::SupervisionClassWidget(WidgetClassRoom *room)
    : ClassWidget(room)
{ }

SupervisionClassWidget::~SupervisionClassWidget() = default;
