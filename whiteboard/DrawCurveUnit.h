// A free-hand stroke: every captured point; filled with white when made as a blank-out shape.
#pragma once

#include "whiteboard/DrawUnit.h"

#include <QSize>
#include <QVector>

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
    // Both from the parts' boxes, worked out once for a page size: a board taking back a stroke asks each unit
    // of the page where it lies, and a long stroke is not gone through point by point each time.
    QRect paintedArea(int offsetX, int offsetY, int width, int height) const override;
    QRect partArea(int offsetX, int offsetY, int width, int height, int part) const override;
    int paintParts() const override;
    void drawPart(QPaintDevice *target, int offsetX, int offsetY, int width, int height, int part) override;
    void addPoint(int x, int y, int width, int height) override;
    int type() const override { return DRAW_CURVE; }
    bool isValid() const override;
    bool isFill() const override { return m_fill; }

private:
    int segmentParts() const;
    // The boxes of the segment parts and their union (last), at the page size, without the offset.
    const QVector<QRect> &partBoxes(int width, int height) const;

    bool m_fill;
    mutable QVector<QRect> m_boxes;
    mutable QSize m_boxesSize;
    mutable int m_boxesPoints = -1;
};
