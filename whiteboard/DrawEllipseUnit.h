// The ellipse inscribed in the rectangle spanned by the press point and the latest point.
#pragma once

#include "whiteboard/DrawUnit.h"

class DrawEllipseUnit : public DrawUnit
{
public:
    using DrawUnit::DrawUnit;

    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override;
    void addPoint(int x, int y, int width, int height) override;
    int type() const override { return DRAW_ELLIPSE; }
    bool isValid() const override { return m_points.size() == 2; }
};
