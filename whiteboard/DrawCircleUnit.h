// An ellipse whose end point is held so that the two points span a square.
#pragma once

#include "whiteboard/DrawEllipseUnit.h"

class DrawCircleUnit : public DrawEllipseUnit
{
public:
    using DrawEllipseUnit::DrawEllipseUnit;

    void addPoint(int x, int y, int width, int height) override;
    int type() const override { return DRAW_CIRCLE; }
};
