#include "classroom/StudentClassWidget.h"

StudentClassWidget::StudentClassWidget(WidgetClassRoom *room)
    : ClassWidget(room)
{ }

StudentClassWidget::~StudentClassWidget() = default;
