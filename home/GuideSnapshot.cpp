#include "home/GuideSnapshot.h"

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

GuideSnapshot::GuideSnapshot()
    : m_screen(QGuiApplication::primaryScreen())
{ }

QPixmap GuideSnapshot::grab() const
{
    if (!m_target)
        return QPixmap();
    // The target's own area of its window: the overlay lies over the target, so the picture lines up with
    // what it covers (the whole window would sit shifted by the title bar).
    QWidget *window = m_target->window();
    const QRect area(m_target->mapTo(window, QPoint(0, 0)), m_rect.size());
    QPixmap picture;
    if (m_grabber)
        picture = m_grabber(window, area);
    else if (m_screen)
        picture = m_screen->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height());
    // Offscreen and Wayland screens give no picture: the target draws itself, so the overlay is never blank.
    if (picture.isNull())
        picture = m_target->grab(QRect(QPoint(0, 0), m_rect.size()));
    return picture;
}

void GuideSnapshot::capture(int dimAlpha)
{
    m_clean = grab();
    m_dimmed = m_clean;
    if (m_dimmed.isNull())
        return;
    QPixmap veil(m_rect.size());
    veil.fill(QColor(0, 0, 0, dimAlpha));
    QPainter painter(&m_dimmed);
    painter.drawPixmap(0, 0, veil);
}
