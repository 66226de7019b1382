#include "media/PlayerPlacement.h"

#include "widgets/PopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace PlayerPlacement {

QSize screenRoom(const QWidget *anchor)
{
    const QScreen *screen = anchor != nullptr ? anchor->window()->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry().size() : QSize();
}

void placeOver(QWidget *player, const QWidget *anchor, const QSize &limit)
{
    if (player == nullptr)
        return;
    if (limit.isValid()) {
        const QSize room = (limit - kFrameAllowance).expandedTo(player->minimumSize());
        player->resize(player->size().boundedTo(room));
    }
    if (anchor != nullptr)
        PopupPlacement::centreOverWindow(player, anchor);
    else
        PopupPlacement::centreOnPrimaryScreen(player);
}

void placeOver(QWidget *player, const QWidget *anchor, const QSize &limit, const QRect &keepClear)
{
    placeOver(player, anchor, limit);
    if (player == nullptr || !keepClear.isValid())
        return;
    const QRect frame(player->pos(), player->size() + kFrameAllowance);
    if (!frame.intersects(keepClear))
        return;
    const QScreen *screen = anchor != nullptr ? anchor->window()->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect room = screen->availableGeometry();
    const int toRight = keepClear.right() + 1;
    const int toLeft = keepClear.left() - frame.width();
    const bool fitsRight = toRight + frame.width() - 1 <= room.right();
    const bool fitsLeft = toLeft >= room.left();
    if (!fitsRight && !fitsLeft)
        return;
    // Of two sides that fit, the one nearer to where it was centred.
    const bool right = fitsRight && (!fitsLeft || toRight - frame.left() <= frame.left() - toLeft);
    player->move(right ? toRight : toLeft, frame.top());
}

QRect areaOf(const QWidget *classWindow)
{
    if (classWindow == nullptr)
        return QRect();
    return QRect(classWindow->mapToGlobal(QPoint(0, 0)), classWindow->size());
}

void placeWithin(QWidget *player, const QRect &area)
{
    if (player == nullptr || !area.isValid())
        return;
    player->resize(player->size().boundedTo(area.size().expandedTo(player->minimumSize())));
    QRect place(QPoint(0, 0), player->size());
    place.moveCenter(area.center());
    const QScreen *screen = QGuiApplication::screenAt(area.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect room = screen->availableGeometry();
        place.moveLeft(std::clamp(place.left(), room.left(), std::max(room.left(), room.right() - place.width() + 1)));
        place.moveTop(std::clamp(place.top(), room.top(), std::max(room.top(), room.bottom() - place.height() + 1)));
    }
    player->move(place.topLeft());
}

} // namespace PlayerPlacement
