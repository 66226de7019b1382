// The class window of a supervision watcher: the student's window with the drawing buttons off; the
// supervision flag keeps it out of the media (no picture, no microphone).
#pragma once

#include "classroom/StudentClassWidget.h"

class SupervisionClassWidget : public StudentClassWidget
{
    Q_OBJECT
public:
    explicit SupervisionClassWidget(WidgetClassRoom *room);
    ~SupervisionClassWidget() override;

    void init() override;
};
