// Where a class video player opens: over its class window, whole on the screen, and for a student's
// player within the class window it belongs to.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace PlayerPlacement {

// Room left for the window manager's frame and title bar around a player's own area.
constexpr QSize kFrameAllowance(16, 40);

// Shrinks the player (never below its minimum) so that it and its frame fit in limit, then centres it
// over the anchor's window, kept whole on the anchor's screen. Without an anchor, limit alone applies and
// the player is centred on the primary screen.
void placeOver(QWidget *player, const QWidget *anchor, const QSize &limit);

// The same, then moved sideways off keepClear (screen coordinates: the open list the player was started
// from) when it covers it and fits whole on the screen beside it; otherwise it stays where it was put.
void placeOver(QWidget *player, const QWidget *anchor, const QSize &limit, const QRect &keepClear);

// Puts the framed player beside the video tiles (screen coordinates) within the anchor's window: shrunk
// (never below its minimum) to the window's part on the larger side of the tiles and centred there, kept
// whole on the screen; then, where it covers keepClear (the open list), moved off it within that part: to the
// wider side of it, narrowed as far as its minimum allows, else above or below it, lowered as far.
// Without tiles, or with no part beside them, it is placeOver with keepClear.
void placeBesideTiles(
    QWidget *player, const QWidget *anchor, const QSize &limit, const QRect &tiles, const QRect &keepClear);

// The frame placeBesideTiles gives a player of that size and minimum (window, screen room, tiles and keepClear
// in screen coordinates); an empty rectangle where there is no part of the window beside the tiles.
QRect frameBesideTiles(const QRect &window, const QRect &screen, const QSize &limit, const QRect &tiles,
    const QRect &keepClear, const QSize &size, const QSize &minimum);

// The window's part on the larger side of the video tiles (all in screen coordinates); empty without tiles or
// where the tiles leave no part beside them.
QRect areaBesideTiles(const QRect &window, const QRect &tiles);

// Shrinks the frameless player (never below its minimum) to the area, given in screen coordinates, and
// centres it there, kept whole on the area's screen where it fits.
void placeWithin(QWidget *player, const QRect &area);

// The class window's own area on the screen: below the title strip of the window that holds it.
QRect areaOf(const QWidget *classWindow);

// The free area of the anchor's screen (else the primary screen's); empty without a screen.
QSize screenRoom(const QWidget *anchor);

} // namespace PlayerPlacement
