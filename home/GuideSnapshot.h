// The frozen picture a guide overlay shows under itself.
#pragma once

#include <QPixmap>
#include <QRect>

#include <functional>

class QScreen;
class QWidget;

// Takes a picture of an area of a top-level window; a null picture when the screen cannot give one.
using GuideWindowGrabber = std::function<QPixmap(QWidget *window, const QRect &area)>;

// The target's own area of its window, size wide and high from its top left: the overlay lies over the
// target, so the picture lines up with what it covers (the whole window would sit shifted by the title bar).
// The grabber wins over the screen; without a picture from either the target draws itself. Null without a
// target.
QPixmap grabGuideTarget(QWidget *target, const QSize &size, QScreen *screen, const GuideWindowGrabber &grabber);
