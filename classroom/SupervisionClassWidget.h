// The class window of a supervision watcher: the student's window with the drawing buttons off; the
// supervision flag keeps it out of the media (no picture, no microphone).
#pragma once

#include "classroom/StudentClassWidget.h"

class SupervisionClassWidget : public StudentClassWidget
{
    Q_OBJECT
public:
    SupervisionClassWidget(QWidget *container, ClassSession &session, AnimationCoursewareView::Hooks courseware);
    ~SupervisionClassWidget() override;

    void init() override;
};
