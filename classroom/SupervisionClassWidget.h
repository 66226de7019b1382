// The class window of a supervision watcher: the student's window with the drawing buttons off; the
// supervision flag keeps it out of the media (no picture, no microphone).
#pragma once

#include "classroom/StudentClassWidget.h"

class SupervisionClassWidget : public StudentClassWidget
{
    Q_OBJECT
public:
    SupervisionClassWidget(WidgetClassRoom *room, AnimationCoursewareView::Hooks courseware);
    ~SupervisionClassWidget() override;

    void init() override;
};
