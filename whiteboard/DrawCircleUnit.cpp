#include "whiteboard/DrawCircleUnit.h"

DrawCircleUnit::DrawCircleUnit(int penWidth, const QColor &color, const QString &ownerId)
    : DrawEllipseUnit(penWidth, color, ownerId)
{ }

void DrawCircleUnit::addPoint(int x, int y, int width, int height)
{
    addSquarePoint(x, y, width, height);
}
