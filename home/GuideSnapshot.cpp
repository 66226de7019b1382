#include "home/GuideSnapshot.h"

#include <QScreen>
#include <QWidget>

QPixmap grabGuideTarget(QWidget *target, const QSize &size, QScreen *screen, const GuideWindowGrabber &grabber)
{
    if (!target)
        return QPixmap();
    QWidget *window = target->window();
    const QRect area(target->mapTo(window, QPoint(0, 0)), size);
    QPixmap picture;
    if (grabber)
        picture = grabber(window, area);
    else if (screen)
        picture = screen->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height());
    // Offscreen and Wayland screens give no picture: the target draws itself, so the overlay is never blank.
    if (picture.isNull())
        picture = target->grab(QRect(QPoint(0, 0), size));
    return picture;
}
