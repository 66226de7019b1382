/*
 * Works out the size and position of a player window and applies them to it. Sizes are cut first
 * and positions chosen afterwards, since centring and fitting depend on the final size.
 * placeBesideTiles takes the longest path: areaOf gives the window in global coordinates,
 * areaBesideTiles picks the room, frameBesideTiles fits a rectangle into it, and placeOver takes
 * over when that rectangle is invalid. No state is kept between calls. Rectangles named frame
 * include kFrameAllowance, so a resize from one has to take it off again.
 */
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
    // The minimum wins over the limit: a limit of 800x600 leaves 784x560 for the player, but a
    // minimum height of 600 raises that to 784x600. An invalid limit, as screenRoom gives without
    // a screen, skips the shrinking.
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
    // The position is read after the centring above, so the sideways move starts from the centred
    // place.
    const QRect frame(player->pos(), player->size() + kFrameAllowance);
    if (!frame.intersects(keepClear))
        return;
    const QScreen *screen = anchor != nullptr ? anchor->window()->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect room = screen->availableGeometry();
    // QRect::right() is the last column inside, hence the + 1: a list at 100 with width 200 ends
    // at 299, so the player may start at 300. To its left a 416 wide frame would start at -316,
    // which does not fit on a screen that begins at 0.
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

QRect areaBesideTiles(const QRect &window, const QRect &tiles)
{
    if (!window.isValid() || !tiles.isValid())
        return QRect();
    // The window's part left of the tiles and the one right of them: the larger holds the player.
    const QRect left(window.topLeft(), QPoint(std::min(window.right(), tiles.left() - 1), window.bottom()));
    // The min and max keep both parts inside the window when the tiles reach past it. Tiles at 700
    // to 999 in a window of 0 to 999 leave 700 columns on the left and none on the right.
    const QRect right(QPoint(std::max(window.left(), tiles.right() + 1), window.top()), window.bottomRight());
    const QRect room = left.width() >= right.width() ? left : right;
    return room.width() > 0 && room.height() > 0 ? room : QRect();
}

QRect frameBesideTiles(const QRect &window, const QRect &screen, const QSize &limit, const QRect &tiles,
    const QRect &keepClear, const QSize &size, const QSize &minimum)
{
    QRect room = areaBesideTiles(window, tiles);
    if (room.isEmpty())
        return QRect();
    // The limit is laid from the room's top left corner, so a smaller limit also shifts the centre
    // used below.
    if (limit.isValid())
        room = room.intersected(QRect(room.topLeft(), limit));
    QSize player = size.boundedTo((room.size() - kFrameAllowance).expandedTo(minimum));
    QRect frame(QPoint(0, 0), player + kFrameAllowance);
    frame.moveCenter(room.center());
    // Off the open list: on the wider side of it within the part, narrowed (never below its minimum) to fit;
    // where neither side has room, above or below it, whichever is taller, lowered to fit.
    if (keepClear.isValid() && frame.intersects(keepClear)) {
        const QRect leftOfList(room.left(), room.top(), keepClear.left() - room.left(), room.height());
        const QRect rightOfList(keepClear.right() + 1, room.top(), room.right() - keepClear.right(), room.height());
        const QRect side = leftOfList.width() >= rightOfList.width() ? leftOfList : rightOfList;
        const QRect above(room.left(), room.top(), room.width(), keepClear.top() - room.top());
        const QRect below(room.left(), keepClear.bottom() + 1, room.width(), room.bottom() - keepClear.bottom());
        const QRect span = above.height() >= below.height() ? above : below;
        // A minimum width of 400 needs a side of 416. When neither branch has room, the frame
        // stays centred although it covers the list.
        if (side.width() >= minimum.width() + kFrameAllowance.width()) {
            player.setWidth(std::min(player.width(), side.width() - kFrameAllowance.width()));
            frame.setSize(player + kFrameAllowance);
            // setSize keeps the top left corner, so the narrowed frame has to be centred again;
            // its vertical place does not change.
            frame.moveCenter(QPoint(side.center().x(), frame.center().y()));
        } else if (span.height() >= minimum.height() + kFrameAllowance.height()) {
            player.setHeight(std::min(player.height(), span.height() - kFrameAllowance.height()));
            frame.setSize(player + kFrameAllowance);
            frame.moveCenter(QPoint(frame.center().x(), span.center().y()));
        }
    }
    if (screen.isValid()) {
        // std::clamp needs an upper bound that is not below the lower one, which the inner max
        // ensures; a frame wider than the screen is pinned to the left edge. On a screen of 0 to
        // 1919 a 700 wide frame may start at 1220 at most.
        frame.moveLeft(
            std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() - frame.width() + 1)));
        frame.moveTop(
            std::clamp(frame.top(), screen.top(), std::max(screen.top(), screen.bottom() - frame.height() + 1)));
    }
    return frame;
}

void placeBesideTiles(
    QWidget *player, const QWidget *anchor, const QSize &limit, const QRect &tiles, const QRect &keepClear)
{
    const QScreen *screen = anchor != nullptr ? anchor->window()->screen() : nullptr;
    const QRect frame = player != nullptr && anchor != nullptr
        ? frameBesideTiles(areaOf(anchor), screen != nullptr ? screen->availableGeometry() : QRect(), limit, tiles,
            keepClear, player->size(), player->minimumSize())
        : QRect();
    // Reached with a null player or anchor as well as with no room beside the tiles; placeOver
    // handles both nulls itself.
    if (!frame.isValid()) {
        placeOver(player, anchor, limit, keepClear);
        return;
    }
    player->resize(frame.size() - kFrameAllowance);
    player->move(frame.topLeft());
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
    // screenAt gives null when the area's centre lies off the screens, as with a window dragged
    // far out.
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
