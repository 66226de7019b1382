// A free-hand stroke: every captured point; filled with white when made as a blank-out shape.
#pragma once

#include "whiteboard/DrawUnit.h"

class DrawCurveUnit : public DrawUnit
{
public:
    DrawCurveUnit(int penWidth, const QColor &color, const QString &ownerId, bool fill);

    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override;
    void addPoint(int x, int y, int width, int height) override;
    int type() const override { return DRAW_CURVE; }
    bool isValid() const override;
    bool isFill() const override { return m_fill; }

private:
    bool m_fill;
};
