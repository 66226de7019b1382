/*
 * Keeps a start and an end point and paints the ellipse between them; QRectF spans exactly these
 * two points, where QRect would add a pixel.
 */
#include "whiteboard/DrawEllipseUnit.h"

void DrawEllipseUnit::addPoint(int x, int y, int width, int height)
{
    setEndPoint(toRelativePoint(QPoint(x, y), width, height));
}

void DrawEllipseUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    paintTwoPoints(target, offsetX, offsetY, width, height, "DrawEllipseUnit points are not valid, point count:",
        [](QPainter &painter, const QPoint &start, const QPoint &end) { painter.drawEllipse(QRectF(start, end)); });
}
