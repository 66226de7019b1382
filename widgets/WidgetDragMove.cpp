/*
 * Moves the panel by keeping the pointer at a constant offset from its top left corner, taken on a
 * left press.
 */
#include "widgets/WidgetDragMove.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

WidgetDragMove::WidgetDragMove(QWidget *parent)
    : IWidget(parent)
{ }

void WidgetDragMove::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        IWidget::mousePressEvent(event);
        return;
    }
    m_pressOffset = event->globalPos() - frameGeometry().topLeft();
    event->accept();
}

void WidgetDragMove::mouseMoveEvent(QMouseEvent *event)
{
    // Move events carry no single button, so the held state is tested.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPos() - m_pressOffset);
}

void WidgetDragMove::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int desktopTop = screen ? screen->virtualGeometry().top() : 0;
    // Only the top edge is corrected, on release; x stays.
    if (geometry().y() < desktopTop)
        move(geometry().x(), desktopTop);
}
