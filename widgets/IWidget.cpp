/*
 * Turns enter, leave and double-click events into signals, each connected to a virtual slot of the
 * same object.
 */
#include "widgets/IWidget.h"

#include <QMouseEvent>

IWidget::IWidget(QWidget *parent)
    : QWidget(parent)
{
    // The call is virtual, so a subclass override runs without a connection of its own.
    connect(this, &IWidget::signal_mouseIn, this, &IWidget::mouseIn);
    connect(this, &IWidget::signal_mouseOut, this, &IWidget::mouseOut);
    connect(this, &IWidget::signal_mouseDoubleClick, this, &IWidget::mouseDoubleClick);
}

void IWidget::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    // Enter events repeat (a child closing, a pop-up going); one entry is reported once.
    if (m_mouseInside)
        return;
    m_mouseInside = true;
    emit signal_mouseIn();
}

void IWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Lets the next enter event be reported again.
    m_mouseInside = false;
    emit signal_mouseOut();
}

void IWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    // buttons() holds every button that is down, so a left double-click with the right one held is
    // not reported.
    if (event->buttons() == Qt::LeftButton)
        emit signal_mouseDoubleClick();
}
