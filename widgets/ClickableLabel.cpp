#include "widgets/ClickableLabel.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(QWidget *parent)
    : QLabel(parent)
{ }

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    emit pressed();
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press, so dragging off still clicks.
    if (m_pressed) {
        emit clicked();
    }
    m_pressed = false;
    event->accept();
}
