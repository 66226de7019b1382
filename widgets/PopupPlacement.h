// Where popups and free windows appear: over the window they were opened from, or in the middle of the screen,
// never at the screen's corner.
#pragma once

class QWidget;

namespace PopupPlacement {

// Centres the top-level popup over the window of the anchor widget, kept on the anchor's screen.
void centreOverWindow(QWidget *popup, const QWidget *anchor);
// Centres a window that has no anchor in the primary screen's free area, whole on screen where it fits;
// nothing without a screen.
void centreOnPrimaryScreen(QWidget *window);
// Where a new window opens that nobody placed: centred over the visible window of its parent, else on
// the primary screen.
void placeNewWindow(QWidget *window);

} // namespace PopupPlacement
