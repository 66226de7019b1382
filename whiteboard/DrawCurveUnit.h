// A free-hand stroke: every captured point; filled with white when made as a blank-out shape.
#pragma once

#include "whiteboard/DrawUnit.h"

class DrawCurveUnit : public DrawUnit
{
public:
    DrawCurveUnit(int penWidth, const QColor &color, const QString &ownerId, bool fill);

    // A filled outline is a rectangle's: one of more points is drawn as its outline only, since filling
    // thousands of crossing edges takes seconds.
    static constexpr int kMostFilledPoints = 16;
    // Segments painted per part: a part of segments across the whole page still takes only milliseconds.
    static constexpr int kSegmentsPerPart = 64;

    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override;
    int paintParts() const override;
    void drawPart(QPaintDevice *target, int offsetX, int offsetY, int width, int height, int part) override;
    void addPoint(int x, int y, int width, int height) override;
    int type() const override { return DRAW_CURVE; }
    bool isValid() const override;
    bool isFill() const override { return m_fill; }

private:
    int segmentParts() const;

    bool m_fill;
};
