#include "protocol/StrokeCodec.h"

#include <QtGlobal>

#include <cmath>

namespace StrokeCodec {

int packPoint(const QPoint &point)
{
    // Unsigned arithmetic: a negative coordinate must not make the shift undefined.
    const quint32 packed = (quint32(point.y()) << 16) | (quint32(point.x()) & 0xffffu);
    return int(packed);
}

QPoint unpackPoint(int packed)
{
    return QPoint(packed & 0xffff, packed >> 16);
}

double packColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const quint32 packed
        = (quint32(rgb.alpha()) << 24) | (quint32(rgb.blue()) << 16) | (quint32(rgb.green()) << 8) | quint32(rgb.red());
    return double(packed);
}

QColor unpackColor(double packed)
{
    const double bounded = std::isfinite(packed) ? qBound(0.0, packed, 4294967295.0) : 0.0;
    const quint32 value = quint32(bounded);
    return QColor(int(value & 0xffu), int((value >> 8) & 0xffu), int((value >> 16) & 0xffu), int(value >> 24));
}

QVector<QVector<int>> splitIntoSegments(const QVector<int> &packedPoints)
{
    QVector<QVector<int>> segments;
    QVector<int> segment;
    segment.reserve(kSegmentPoints);
    for (const int point : packedPoints) {
        segment.append(point);
        if (segment.size() >= kSegmentPoints) {
            segments.append(segment);
            segment.clear();
            segment.append(point);
        }
    }
    if (segment.size() > 1)
        segments.append(segment);
    return segments;
}

QVector<DrawUnitData> segmentMessages(const DrawUnitEntity &stroke)
{
    QVector<DrawUnitData> messages;
    for (const QVector<int> &points : splitIntoSegments(stroke.ptArray)) {
        DrawObjectDetail detail;
        detail.version = DrawObjectDetail::kVersion;
        detail.element.page = stroke.page;
        detail.element.type = DrawUnitEntity::kCurve;
        detail.element.size = stroke.size;
        detail.element.color = stroke.color;
        detail.element.ptArray = points;
        detail.element.isFill = stroke.isFill;

        DrawUnitData data;
        data.objecttype = detail.element.type;
        data.atPage = stroke.page;
        data.classid = stroke.classid;
        data.mtlid = stroke.mtlid;
        data.objectdetail = detail.toJsonString();
        messages.append(data);
    }
    return messages;
}

} // namespace StrokeCodec
