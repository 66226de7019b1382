// Where the class's tool windows appear: over the window they were opened from, never at the screen's corner.
#pragma once

class QWidget;

namespace PopupPlacement {

// Centres the top-level popup over the window of the anchor widget, kept on the anchor's screen.
void centreOverWindow(QWidget *popup, const QWidget *anchor);

} // namespace PopupPlacement
