// A straight segment from the press point to the latest point.
#pragma once

#include "whiteboard/DrawUnit.h"

class DrawLineUnit : public DrawUnit
{
public:
    using DrawUnit::DrawUnit;

    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override;
    void addPoint(int x, int y, int width, int height) override;
    int type() const override { return DRAW_LINE; }
    bool isValid() const override { return m_points.size() == 2; }
};
