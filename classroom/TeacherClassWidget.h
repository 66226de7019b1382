// The teacher's class window (its own steps arrive with the teacher-window work; until then the shared window).
#pragma once

#include "classroom/ClassWidget.h"

class TeacherClassWidget : public ClassWidget
{
    Q_OBJECT
public:
    explicit TeacherClassWidget(WidgetClassRoom *room);
    ~TeacherClassWidget() override;
};
