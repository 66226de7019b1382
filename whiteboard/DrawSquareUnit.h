// A rectangle whose end point is held so that the two points span a square; never filled.
#pragma once

#include "whiteboard/DrawRectUnit.h"

class DrawSquareUnit : public DrawRectUnit
{
public:
    DrawSquareUnit(int penWidth, const QColor &color, const QString &ownerId);

    void addPoint(int x, int y, int width, int height) override;
    int type() const override { return DRAW_SQUARE; }
};
