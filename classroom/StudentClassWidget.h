// The student's class window (its own steps arrive with the student-window work; until then the shared window).
#pragma once

#include "classroom/ClassWidget.h"

class StudentClassWidget : public ClassWidget
{
    Q_OBJECT
public:
    explicit StudentClassWidget(WidgetClassRoom *room);
    ~StudentClassWidget() override;
};
