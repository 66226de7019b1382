// Wire forms the two boards share: packed points and colours, and the split of a stroke into 300 segments.
#pragma once

#include "protocol/DrawUnitData.h"
#include "protocol/DrawUnitEntity.h"

#include <QColor>
#include <QPoint>
#include <QVector>

namespace StrokeCodec {

// Board coordinates run from 0 to this value across the width and the height.
constexpr int kBoardScale = 10000;
// Points per 300 segment; consecutive segments share one point.
constexpr int kSegmentPoints = 50;
// Points one received stroke or segment may carry: more than a long stroke drawn by hand, and few enough that a
// peer cannot stall every board with a few huge ones.
constexpr int kMaxStrokePoints = 5000;

// (y << 16) | (x & 0xffff).
int packPoint(const QPoint &point);
// Both halves unsigned, 0..65535: a negative coordinate arrives as 65536 plus its value.
QPoint unpackPoint(int packed);

// (alpha << 24) | (blue << 16) | (green << 8) | red, as the JSON number the wire carries.
double packColor(const QColor &color);
// Values outside 0..4294967295 are clamped into it.
QColor unpackColor(double packed);

// The points of each segment: a segment is cut when it reaches maxPoints (at least 2) and the next one starts
// with that same last point; the remainder goes only when it holds more than one point.
QVector<QVector<int>> splitIntoSegments(const QVector<int> &packedPoints, int maxPoints = kSegmentPoints);

// The drawing document of one segment of a stroke: an element of kind 1 with the stroke's page, pen width,
// colour and fill flag, and the segment's points.
DrawObjectDetail segmentDetail(const DrawUnitEntity &stroke, const QVector<int> &segment);
// The 300 record that carries a segment's document, on the stroke's page, class and material.
DrawUnitData segmentData(const DrawUnitEntity &stroke, const DrawObjectDetail &detail);

// The 300 messages of a finished stroke whose outline points are stroke.ptArray.
QVector<DrawUnitData> segmentMessages(const DrawUnitEntity &stroke, int maxPoints = kSegmentPoints);

} // namespace StrokeCodec
