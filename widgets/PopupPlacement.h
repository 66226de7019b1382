// Where popups and free windows appear: over the window they were opened from, or in the middle of the screen,
// never at the screen's corner.
#pragma once

class QWidget;

namespace PopupPlacement {

// Centres the top-level popup over the window of the anchor widget, kept on the anchor's screen.
void centreOverWindow(QWidget *popup, const QWidget *anchor);
// Centres a window that has no anchor in the primary screen's free area; nothing without a screen.
void centreOnPrimaryScreen(QWidget *window);

} // namespace PopupPlacement
