/*
 * Takes its end point from addSquarePoint() and leaves the painting to DrawRectUnit, fill off.
 */
#include "whiteboard/DrawSquareUnit.h"

DrawSquareUnit::DrawSquareUnit(int penWidth, const QColor &color, const QString &ownerId)
    : DrawRectUnit(penWidth, color, ownerId, false)
{ }

void DrawSquareUnit::addPoint(int x, int y, int width, int height)
{
    addSquarePoint(x, y, width, height);
}
