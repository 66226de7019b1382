// A segment with a 12-pixel head at its end point.
#pragma once

#include "whiteboard/DrawUnit.h"

class DrawArrowLineUnit : public DrawUnit
{
public:
    using DrawUnit::DrawUnit;

    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override;
    void addPoint(int x, int y, int width, int height) override;
    int type() const override { return DRAW_ARROW; }
    bool isValid() const override { return m_points.size() == 2; }
};
