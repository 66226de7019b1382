// A rectangle from the press point to the latest point; filled with opaque white when made to
// blank out part of a page.
#pragma once

#include "whiteboard/DrawUnit.h"

class DrawRectUnit : public DrawUnit
{
public:
    DrawRectUnit(int penWidth, const QColor &color, const QString &ownerId, bool fill);

    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override;
    void addPoint(int x, int y, int width, int height) override;
    int type() const override { return DRAW_RECT; }
    bool isValid() const override { return m_points.size() == 2; }
    bool isFill() const override { return m_fill; }

private:
    bool m_fill;
};
