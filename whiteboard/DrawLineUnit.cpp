/*
 * Keeps the press point and replaces the end point on each move, so the segment drawn runs
 * straight between the two, whatever path the pointer took.
 */
#include "whiteboard/DrawLineUnit.h"

void DrawLineUnit::addPoint(int x, int y, int width, int height)
{
    setEndPoint(toRelativePoint(QPoint(x, y), width, height));
}

void DrawLineUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    paintTwoPoints(target, offsetX, offsetY, width, height, "DrawLineUnit points are not valid, point count:",
        [](QPainter &painter, const QPoint &start, const QPoint &end) { painter.drawLine(start, end); });
}
