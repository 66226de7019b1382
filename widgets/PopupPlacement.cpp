#include "widgets/PopupPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace PopupPlacement {

void centreOverWindow(QWidget *popup, const QWidget *anchor)
{
    if (!popup || !anchor)
        return;
    const QWidget *window = anchor->window();
    QRect place(QPoint(0, 0), popup->size());
    place.moveCenter(window->frameGeometry().center());
    if (const QScreen *screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        place.moveLeft(std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - place.width() + 1)));
        place.moveTop(std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - place.height() + 1)));
    }
    popup->move(place.topLeft());
}

void centreOnPrimaryScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(
            area.left() + (area.width() - window->width()) / 2, area.top() + (area.height() - window->height()) / 2);
    }
}

} // namespace PopupPlacement
