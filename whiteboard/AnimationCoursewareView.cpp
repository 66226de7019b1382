#include "whiteboard/AnimationCoursewareView.h"

AnimationCoursewareView::AnimationCoursewareView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AnimationCoursewareView"));
}

void AnimationCoursewareView::slot_setColor(const QColor &color)
{
    m_penColor = color;
}

void AnimationCoursewareView::mouseIn() { }
