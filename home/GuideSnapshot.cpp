#include "home/GuideSnapshot.h"

#include <QColor>
#include <QPainter>

QPixmap GuideSnapshot::grab() const
{
    if (!m_target)
        return QPixmap();
    QPixmap picture;
    if (m_grabber) {
        // The target's own area of its window: the overlay lies over the target, so the picture lines up with
        // what it covers (the whole window would sit shifted by the title bar).
        QWidget *window = m_target->window();
        picture = m_grabber(window, QRect(m_target->mapTo(window, QPoint(0, 0)), m_rect.size()));
    }
    if (!picture.isNull())
        return picture;
    // The window as it draws itself now: a box or another window lying over it on the screen (or one that has
    // just closed and is not yet painted over) is not part of it, nor is the guide's own earlier picture.
    const bool overlayShown = m_overlay && m_overlay->isVisible() && m_target->isAncestorOf(m_overlay);
    if (overlayShown) {
        // Hidden and shown again before anything is painted: the screen never sees it gone.
        m_overlay->setUpdatesEnabled(false);
        m_overlay->hide();
    }
    picture = m_target->grab(QRect(QPoint(0, 0), m_rect.size()));
    if (overlayShown) {
        m_overlay->show();
        m_overlay->setUpdatesEnabled(true);
    }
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
