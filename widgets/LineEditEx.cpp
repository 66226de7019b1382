/*
 * Turns mouse events into signals; the m_mouseInside flag makes repeated enter events without a
 * leave between them count as one.
 */
#include "widgets/LineEditEx.h"

#include <QMouseEvent>

LineEditEx::LineEditEx(QWidget *parent)
    : QLineEdit(parent)
{ }

void LineEditEx::enterEvent(QEvent *event)
{
    Q_UNUSED(event)
    if (!m_mouseInside) {
        m_mouseInside = true;
        setCursor(Qt::ForbiddenCursor);
        emit signal_mouseIn();
    }
}

void LineEditEx::leaveEvent(QEvent *event)
{
    Q_UNUSED(event)
    m_mouseInside = false;
    setCursor(Qt::ArrowCursor);
    // Not tied to the flag, so a leave without an enter before it is reported too.
    emit signal_mouseOut();
}

void LineEditEx::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
}
