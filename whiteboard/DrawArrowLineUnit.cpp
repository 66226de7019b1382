/*
 * Builds and paints a two-point arrow: added points set only the end, stored relative to the
 * canvas size, and the base class's paintTwoPoints() hands both ends to the callback that strokes
 * shaft and head.
 */
#include "whiteboard/DrawArrowLineUnit.h"

#include <cmath>

void DrawArrowLineUnit::addPoint(int x, int y, int width, int height)
{
    setEndPoint(toRelativePoint(QPoint(x, y), width, height));
}

void DrawArrowLineUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    paintTwoPoints(target, offsetX, offsetY, width, height, "DrawLineUnit points are not valid, point count:",
        [](QPainter &painter, const QPoint &start, const QPoint &tip) {
            // The head points back along the shaft, 0.5 rad either side of it.
            const double angle = std::atan2(double(tip.y() - start.y()), double(tip.x() - start.x())) + 3.1415926535;
            const double headLength = 12;
            const QPoint left(
                int(tip.x() + headLength * std::cos(angle - 0.5)), int(tip.y() + headLength * std::sin(angle - 0.5)));
            const QPoint right(
                int(tip.x() + headLength * std::cos(angle + 0.5)), int(tip.y() + headLength * std::sin(angle + 0.5)));
            painter.drawLine(start, tip);
            painter.drawLine(tip, left);
            painter.drawLine(tip, right);
        });
}
