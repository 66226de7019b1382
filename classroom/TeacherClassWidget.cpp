#include "classroom/TeacherClassWidget.h"

TeacherClassWidget::TeacherClassWidget(WidgetClassRoom *room)
    : ClassWidget(room)
{ }

TeacherClassWidget::~TeacherClassWidget() = default;
