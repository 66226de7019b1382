/*
 * Runs the student window's own init and then switches off the drawing buttons of the interaction
 * bar.
 */
#include "classroom/SupervisionClassWidget.h"

#include "whiteboard/WidgetInteractionStudent.h"

#include <QtDebug>

SupervisionClassWidget::SupervisionClassWidget(
    QWidget *container, ClassSession &session, AnimationCoursewareView::Hooks courseware)
    : StudentClassWidget(container, session, std::move(courseware))
{
    qInfo() << " creat SupervisionClassWidget ";
}

SupervisionClassWidget::~SupervisionClassWidget() = default;

void SupervisionClassWidget::init()
{
    qInfo() << " init SupervisionClassWidget ";
    StudentClassWidget::init();
    // With no bar, or one of another type, the cast gives null and nothing is switched off.
    if (auto *panel = qobject_cast<WidgetInteractionStudent *>(m_interaction))
        panel->disableDrawButtons();
}
