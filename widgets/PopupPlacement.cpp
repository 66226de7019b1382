#include "widgets/PopupPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// Moves the rectangle into the area; one larger than the area keeps its top-left corner inside.
QRect keptInside(QRect place, const QRect &area)
{
    place.moveLeft(std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - place.width() + 1)));
    place.moveTop(std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - place.height() + 1)));
    return place;
}

// The size the window will show with: one nobody resized takes its layout's size as it is shown.
QSize settledSize(QWidget *window)
{
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    return window->size();
}

} // namespace

namespace PopupPlacement {

void centreOverWindow(QWidget *popup, const QWidget *anchor)
{
    if (!popup || !anchor)
        return;
    const QWidget *window = anchor->window();
    QRect place(QPoint(0, 0), settledSize(popup));
    place.moveCenter(window->frameGeometry().center());
    if (const QScreen *screen = window->screen())
        place = keptInside(place, screen->availableGeometry());
    popup->move(place.topLeft());
}

void centreOnPrimaryScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRect place(QPoint(0, 0), settledSize(window));
        place.moveCenter(area.center());
        window->move(keptInside(place, area).topLeft());
    }
}

void placeNewWindow(QWidget *window)
{
    if (!window)
        return;
    const QWidget *parent = window->parentWidget();
    if (parent && parent->window()->isVisible())
        centreOverWindow(window, parent);
    else
        centreOnPrimaryScreen(window);
}

} // namespace PopupPlacement
