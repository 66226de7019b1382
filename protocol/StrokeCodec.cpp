/*
 * Packs board points and colours into single numbers and cuts a finished stroke into 300 messages.
 * segmentMessages drives the cutting: splitIntoSegments divides the points, segmentDetail builds
 * the document of each part, and segmentData stores that document as JSON text in a record. The
 * functions keep no state between calls.
 */
#include "protocol/StrokeCodec.h"

#include <QtGlobal>

#include <cmath>

namespace StrokeCodec {

int packPoint(const QPoint &point)
{
    // Unsigned arithmetic: a negative coordinate must not make the shift undefined.
    const quint32 packed = (quint32(point.y()) << 16) | (quint32(point.x()) & 0xffffu);
    // The point (3, 2) gives 2 * 65536 + 3 = 131075. A y of 32768 or more sets the top bit and
    // makes the result negative, which unpackPoint undoes.
    return int(packed);
}

QPoint unpackPoint(int packed)
{
    // An unsigned shift: a set top bit must not spread into the y value.
    return QPoint(packed & 0xffff, int(quint32(packed) >> 16));
}

double packColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const quint32 packed
        = (quint32(rgb.alpha()) << 24) | (quint32(rgb.blue()) << 16) | (quint32(rgb.green()) << 8) | quint32(rgb.red());
    // Opaque red gives 4278190335, too large for a signed int but exact in a double.
    return double(packed);
}

QColor unpackColor(double packed)
{
    // The clamp comes before the cast because converting an out-of-range double to quint32 is
    // undefined. NaN and infinities become 0, which is fully transparent black.
    const double bounded = std::isfinite(packed) ? qBound(0.0, packed, 4294967295.0) : 0.0;
    const quint32 value = quint32(bounded);
    return QColor(int(value & 0xffu), int((value >> 8) & 0xffu), int((value >> 16) & 0xffu), int(value >> 24));
}

QVector<QVector<int>> splitIntoSegments(const QVector<int> &packedPoints, int maxPoints)
{
    // A segment of one point would repeat that point for ever.
    const int limit = qMax(2, maxPoints);
    QVector<QVector<int>> segments;
    QVector<int> segment;
    segment.reserve(limit);
    for (const int point : packedPoints) {
        segment.append(point);
        if (segment.size() >= limit) {
            segments.append(segment);
            segment.clear();
            // Carrying the last point over keeps the line unbroken between segments: with a limit
            // of 3, points a b c d e become a b c and c d e.
            segment.append(point);
        }
    }
    // A single leftover is either the carried point, already sent, or a one-point stroke, which
    // therefore yields no segment.
    if (segment.size() > 1)
        segments.append(segment);
    return segments;
}

DrawObjectDetail segmentDetail(const DrawUnitEntity &stroke, const QVector<int> &segment)
{
    DrawObjectDetail detail;
    detail.version = DrawObjectDetail::kVersion;
    detail.element.page = stroke.page;
    // Set to a curve whatever type the stroke has.
    detail.element.type = DrawUnitEntity::kCurve;
    detail.element.size = stroke.size;
    detail.element.color = stroke.color;
    detail.element.ptArray = segment;
    detail.element.isFill = stroke.isFill;
    return detail;
}

DrawUnitData segmentData(const DrawUnitEntity &stroke, const DrawObjectDetail &detail)
{
    DrawUnitData data;
    // Taken from the document, so the record and its content agree on the type.
    data.objecttype = detail.element.type;
    data.atPage = stroke.page;
    data.classid = stroke.classid;
    data.mtlid = stroke.mtlid;
    data.objectdetail = detail.toJsonString();
    return data;
}

QVector<DrawUnitData> segmentMessages(const DrawUnitEntity &stroke, int maxPoints)
{
    QVector<DrawUnitData> messages;
    for (const QVector<int> &points : splitIntoSegments(stroke.ptArray, maxPoints))
        messages.append(segmentData(stroke, segmentDetail(stroke, points)));
    return messages;
}

} // namespace StrokeCodec
