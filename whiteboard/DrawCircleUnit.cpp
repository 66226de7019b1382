/*
 * Passes each point through addSquarePoint(), leaving the painting to the ellipse class.
 */
#include "whiteboard/DrawCircleUnit.h"

void DrawCircleUnit::addPoint(int x, int y, int width, int height)
{
    addSquarePoint(x, y, width, height);
}
