/*
 * Turns board units into the messages that carry them between members, and received messages back
 * into units. A unit goes out whole through makeEntity, or as a stroke in segments: strokeHeader
 * makes the full outline, makeSegmentDetail takes one slice of it, and makeDrawUnitData adds the
 * class and page. Coming in, a reader per message kind finds the page, makes the unit, fills it
 * and gives it its id, or returns null with a line in the log. Units hold points on a 0..10000
 * scale of the page image; arrows and ellipses are worked out in pixels and scaled back. Nothing
 * is kept between calls, and the caller owns each unit returned.
 */
#include "whiteboard/BoardMessages.h"

#include "core/LogMask.h"
#include "core/LogSummary.h"
#include "core/SenderId.h"
#include "core/TextCut.h"
#include "protocol/MessageTypes.h"
#include "protocol/StrokeCodec.h"
#include "whiteboard/DrawCircleUnit.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawEllipseUnit.h"
#include "whiteboard/DrawLineUnit.h"
#include "whiteboard/DrawRectUnit.h"
#include "whiteboard/DrawSquareUnit.h"
#include "whiteboard/TextUnit.h"

#include <QRect>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Head strokes of a sent arrow: their length in pixels and their angle either side of the shaft.
constexpr double kArrowHeadLength = 12;
// In radians, about 34 degrees.
constexpr double kArrowHeadAngle = 0.6;
// About 5 pixels of arc per ellipse step, and at least 20 steps per turn.
constexpr float kEllipseArc = 5.0f;
// In radians, a tenth of pi. It takes over for radii up to 15 pixels, where 5 / radius would be a
// wider step.
constexpr float kEllipseMaxStep = 0.31415927f;
// What a received colour of 0 means: opaque blue under the wire packing.
constexpr double kZeroColour = 4294901760.0; // 0xFFFF0000

// What a log line shows of one field from the wire.
constexpr int kLoggedFieldChars = 64;

// Whether the line about a sender's message is written now; without a summary every line is.
bool lineFor(LogSummary *log, const QString &kind, const QString &sender)
{
    return !log || log->admit(kind, sender);
}

// A computed pixel point, kept inside the page image so that it goes on the wire as 0..10000.
QPoint relativeInside(const QPoint &pixel, const QSize &image)
{
    // An image without area gives no scale to convert by, so the point is only held to the wire's
    // range.
    if (image.isEmpty())
        return QPoint(qBound(0, pixel.x(), 10000), qBound(0, pixel.y(), 10000));
    // The upper bound is the width itself, not width - 1, so the far edge of the scale can be
    // reached. A point outside is moved to the border, not dropped, which keeps the number and
    // order of points in a path.
    const QPoint inside(qBound(0, pixel.x(), image.width()), qBound(0, pixel.y(), image.height()));
    return DrawLayer::toRelativePoint(inside, image.width(), image.height());
}

} // namespace

double BoardMessages::packColor(const QColor &color)
{
    return StrokeCodec::packColor(color);
}

QColor BoardMessages::unpackColor(double packed)
{
    // Only reading replaces 0; packColor has no counterpart to this.
    return StrokeCodec::unpackColor(packed == 0 ? kZeroColour : packed);
}

// Several kinds share a wire type, so the exact kind is lost on the way: a square goes as 3 and
// comes back as a rectangle, a circle goes as 5 and comes back as an ellipse. Type 7 is only a
// mark for makeEntity, which sends an arrow as a curve of type 1. A kind not listed gives -1.
int BoardMessages::wireType(int unitKind)
{
    switch (unitKind) {
    case DRAW_CURVE:
        return 1;
    case DRAW_LINE:
        return 2;
    case DRAW_RECT:
    case DRAW_SQUARE:
        return 3;
    case DRAW_ELLIPSE:
    case DRAW_CIRCLE:
        return 5;
    case DRAW_ARROW:
        return 7;
    case DRAW_FILLED_RECT:
        return 8;
    case 9:
        return 9;
    default:
        return -1;
    }
}

// Gives an arrow as one path that a board can draw as a plain curve. The head is worked out in
// pixels because its length is fixed in pixels; on the relative scale it would be skewed on a page
// that is not square. For a shaft from (0,50) to (100,50) the ends of the head strokes are (90,56)
// and (90,43) before scaling.
QVector<QPoint> BoardMessages::arrowPoints(const DrawUnit &unit, const QSize &image)
{
    const QVector<QPoint> &points = unit.points();
    if (points.size() < 2)
        return {};
    const QPoint p0 = points.at(0);
    const QPoint p1 = points.at(1);
    const QPoint start = DrawLayer::toAbsolutePoint(p0, image.width(), image.height());
    const QPoint tip = DrawLayer::toAbsolutePoint(p1, image.width(), image.height());
    // Adding pi turns the direction round, so the head strokes run back from the tip towards the
    // start. When both points fall on one pixel atan2 gives 0, and the head is that of an arrow
    // pointing right.
    const double angle = std::atan2(double(tip.y() - start.y()), double(tip.x() - start.x())) + kPi;
    const QPoint head1(int(std::cos(angle - kArrowHeadAngle) * kArrowHeadLength + tip.x()),
        int(std::sin(angle - kArrowHeadAngle) * kArrowHeadLength + tip.y()));
    const QPoint head2(int(std::cos(angle + kArrowHeadAngle) * kArrowHeadLength + tip.x()),
        int(std::sin(angle + kArrowHeadAngle) * kArrowHeadLength + tip.y()));
    const QPoint h1 = relativeInside(head1, image);
    const QPoint h2 = relativeInside(head2, image);
    // The tip is repeated so that the path goes out to one head stroke, back to the tip and out to
    // the other. Read as pairs, the same six points are the shaft and the two head strokes.
    return {p0, p1, p1, h2, p1, h1};
}

// Traces the ellipse inside the box of the unit's two corners as a closed path. A box from (10,20)
// to (110,60) pixels has its centre at (60,40) and radii 50 and 20; the step is 5 / 50 = 0.1, so
// indexes 0 to 62 fit in a turn and the path has 64 points with the closing one.
QVector<QPoint> BoardMessages::ellipsePoints(const DrawUnit &unit, const QSize &image)
{
    // This has to come before the two corners are read by index below.
    if ((unit.type() != DRAW_ELLIPSE && unit.type() != DRAW_CIRCLE) || !unit.isValid())
        return {};
    const QPoint a = DrawLayer::toAbsolutePoint(unit.points().at(0), image.width(), image.height());
    const QPoint b = DrawLayer::toAbsolutePoint(unit.points().at(1), image.width(), image.height());
    const int cx = (a.x() + b.x()) / 2;
    const int cy = (a.y() + b.y()) / 2;
    const int rx = std::abs(cx - b.x());
    const int ry = std::abs(cy - b.y());
    const int radius = std::max(rx, ry);
    // The larger radius sets the step, so the flatter side gets points at least as dense. A box
    // that shrinks to one pixel has radius 0 and takes the widest step instead of dividing by
    // zero.
    const float step = radius > 0 ? std::min(kEllipseArc / float(radius), kEllipseMaxStep) : kEllipseMaxStep;

    QVector<QPoint> result;
    // Each angle is computed from its index, so rounding does not add up over a long turn.
    for (int i = 0;; ++i) {
        const float t = float(i) * step;
        if (double(t) > 2 * kPi)
            break;
        const QPoint pixel(int(std::cos(t) * float(rx) + float(cx)), int(std::sin(t) * float(ry) + float(cy)));
        result.append(relativeInside(pixel, image));
    }
    // The last step usually stops short of a full turn, so the first point is repeated to close
    // the gap. There is always a first point, as index 0 passes the test above.
    result.append(result.first());
    return result;
}

// Gives the path that draws the unit as a curve, whatever its kind; strokeHeader depends on this,
// as a segmented stroke is always sent as a curve. A kind that has no outline gives an empty path.
QVector<QPoint> BoardMessages::outlinePoints(const DrawUnit &unit, const QSize &image)
{
    const QVector<QPoint> &points = unit.points();
    switch (unit.type()) {
    case DRAW_CURVE:
    case DRAW_LINE:
        return points;
    case DRAW_RECT:
    case DRAW_SQUARE:
    case DRAW_FILLED_RECT: {
        if (points.size() < 2)
            return {};
        const QPoint c0 = points.at(0);
        const QPoint c1 = points.at(1);
        // Two opposite corners become a closed path of five points: (0,0) and (100,50) give (0,0),
        // (100,0), (100,50), (0,50), (0,0). This stays on the relative scale, so the image size is
        // not needed.
        return {c0, QPoint(c1.x(), c0.y()), c1, QPoint(c0.x(), c1.y()), c0};
    }
    case DRAW_ELLIPSE:
    case DRAW_CIRCLE:
        return ellipsePoints(unit, image);
    case DRAW_ARROW:
        return arrowPoints(unit, image);
    default:
        return {};
    }
}

QVector<int> BoardMessages::packPoints(const QVector<QPoint> &points)
{
    QVector<int> packed;
    packed.reserve(points.size());
    for (const QPoint &point : points)
        packed.append(StrokeCodec::packPoint(point));
    return packed;
}

// Makes the one message that carries a whole unit. Apart from arrows, the unit's own points are
// sent, such as the two corners of a rectangle, and unitFromEntity builds the shape again from the
// type.
DrawUnitEntity BoardMessages::makeEntity(const DrawUnit &unit, const Page &page, bool logKind)
{
    DrawUnitEntity entity;
    int type = wireType(unit.type());
    // Logged before the arrow's type is changed, so an arrow shows here as 7 although it is sent
    // as 1.
    if (logKind)
        qInfo().noquote() << QStringLiteral("DrawType:%1").arg(type);
    entity.classid = page.classId;
    entity.mtlid = page.materialId;
    // Pages count from 0 on the board and from 1 on the wire; the readers below turn them back
    // with pageIndex.
    entity.page = page.page + 1;
    entity.size = unit.penWidth();
    entity.color = packColor(unit.color());
    // unitFromEntity has no case for 7, so an arrow is sent as the finished path of its shaft and
    // head and comes back as a curve.
    if (type == 7) {
        entity.ptArray = packPoints(arrowPoints(unit, page.imageSize));
        type = 1;
    } else {
        entity.ptArray = packPoints(unit.points());
        // A filled rectangle received as an outline (a curve) stays filled wherever it goes: passed on to a member,
        // or kept for a restart.
        entity.isFill = (type == 3 || type == 1) && unit.isFill() ? 1 : 0;
    }
    entity.type = type;
    entity.unit = unit.unitId().toText();
    return entity;
}

// Holds what the segments of one stroke have in common, with the points of the whole outline still
// in one array. It sets no unit id, since each segment has its own, which segmentId gives.
DrawUnitEntity BoardMessages::strokeHeader(const DrawUnit &unit, const Page &page)
{
    DrawUnitEntity header;
    header.classid = page.classId;
    header.mtlid = page.materialId;
    header.page = page.page + 1;
    header.type = DrawUnitEntity::kCurve;
    header.size = unit.penWidth();
    header.color = packColor(unit.color());
    // A filled outline received as a curve is sent on as the outline of a filled rectangle it is.
    header.isFill = (unit.type() == DRAW_RECT || unit.type() == DRAW_CURVE) && unit.isFill() ? 1 : 0;
    header.ptArray = packPoints(outlinePoints(unit, page.imageSize));
    return header;
}

DrawObjectDetail BoardMessages::makeSegmentDetail(const DrawUnitEntity &header, const QVector<int> &segment)
{
    return StrokeCodec::segmentDetail(header, segment);
}

// The entity made here only says where the stroke belongs; its size, colour and points come from
// the detail.
DrawUnitData BoardMessages::makeDrawUnitData(const DrawObjectDetail &detail, const Page &page)
{
    DrawUnitEntity where;
    where.classid = page.classId;
    where.mtlid = page.materialId;
    where.page = page.page + 1;
    return StrokeCodec::segmentData(where, detail);
}

WBTextData BoardMessages::makeTextData(const TextUnit &unit, const Page &page)
{
    WBTextData data;
    data.classid = page.classId;
    data.page = page.page + 1;
    data.color = packColor(unit.color());
    // Both corners are needed, as textUnit refuses a rect of fewer than two points. QRect's
    // bottomRight is the last point inside the rectangle, and textUnit builds its QRect from the
    // same two corners, so the size survives the trip.
    data.rect = {StrokeCodec::packPoint(unit.rect().topLeft()), StrokeCodec::packPoint(unit.rect().bottomRight())};
    data.fontName = unit.fontFamily();
    data.fontSize = unit.fontSize();
    data.text = unit.text();
    data.unit = unit.unitId().toText();
    return data;
}

// Names one piece of a stroke being split: for serial 7000, piece 2 is "7000.2". If that piece is
// itself split again, its first piece stays "7000.2" and the rest get an empty text, because two
// units on a page must not share an id. A unit without an id gives none to its pieces.
QString BoardMessages::segmentId(const DrawLayer &unit, int index)
{
    const UnitId id = unit.unitId();
    if (!id.isSet())
        return {};
    // A unit that came as a part of another's stroke keeps that part's id; split again, only its first piece does.
    if (id.part >= 0)
        return index == 0 ? id.toText() : QString();
    return UnitId {id.serial, index}.toText();
}

// ---- receiving ------------------------------------------------------------------------------

bool BoardMessages::isPassedOn(const QString &sender, const QString &author, const QString &teacher)
{
    // Only the class's teacher may hand on a unit under another member's name. The test for an
    // empty teacher matters while none is known: an empty sender would otherwise compare equal to
    // her.
    return !author.isEmpty() && !teacher.isEmpty() && sender == teacher && SenderId::isPlain(author);
}

// Sender ids in the warnings below go through here, as they come from the wire and could be of any
// length.
QString BoardMessages::logField(const QString &wireText)
{
    return maskedExcerpt(wireText, kLoggedFieldChars);
}

void BoardMessages::readDrawUnitElement(const QJsonValue &value, DrawObjectElement &element)
{
    DrawObjectElement::fromJson(value, element);
}

// The reverse of packPoints, in the same order. It adds to what the unit holds and reserves for
// the packed points alone, so it is meant for a unit just made.
void BoardMessages::appendPoints(DrawUnit *unit, const QVector<int> &packed)
{
    unit->points().reserve(packed.size());
    for (const int point : packed)
        unit->appendPoint(StrokeCodec::unpackPoint(point));
}

// Last step of both drawing readers, after the points are in, since whether a unit can be painted
// depends on them. It takes the unit over: either the same pointer comes back or the unit is
// deleted and null is returned, so a caller must go on with the result only. The type is the
// message's number, used for the log line and to count such lines apart from other kinds.
DrawUnit *BoardMessages::keepShowable(DrawUnit *unit, const QString &sender, int type, LogSummary *log)
{
    if (unit->isValid())
        return unit;
    if (lineFor(log, QStringLiteral("%1 not shown").arg(type), sender)) {
        qWarning().noquote() << QStringLiteral(
            "<WhiteBoard> %1 from %2 dropped: a unit of kind %3 with %4 points cannot be painted")
                                    .arg(type)
                                    .arg(logField(sender))
                                    .arg(unit->type())
                                    .arg(unit->points().size());
    }
    delete unit;
    return nullptr;
}

// Reads one segment of a stroke. The page lies inside the detail, so it stays unset when the
// detail cannot be parsed, but it is set when the element's type is then refused; the result, not
// the page, tells whether there is a unit.
DrawUnit *BoardMessages::unitFromDrawData(const QString &sender, const DrawUnitData &data, int *page, LogSummary *log)
{
    DrawObjectDetail detail;
    if (!DrawObjectDetail::fromJsonString(data.objectdetail, detail)) {
        if (lineFor(log, QStringLiteral("300 dropped"), sender)) {
            qWarning().noquote() << QStringLiteral("<WhiteBoard> 300 from %1 dropped: its objectdetail is not JSON")
                                        .arg(logField(sender));
        }
        return nullptr;
    }
    const DrawObjectElement &element = detail.element;
    *page = pageIndex(element.page);
    // Shapes are turned into curves before they are cut into segments, so no other type is
    // expected in this message.
    if (element.type != DrawUnitEntity::kCurve) {
        if (lineFor(log, QStringLiteral("300 dropped"), sender)) {
            qWarning().noquote() << QStringLiteral("<WhiteBoard> 300 from %1 dropped: element type %2")
                                        .arg(logField(sender))
                                        .arg(element.type);
        }
        return nullptr;
    }
    // A filled outline with too many points is still shown, but unfilled.
    const bool fill = element.isFill == 1 && element.ptArray.size() <= DrawCurveUnit::kMostFilledPoints;
    auto *unit = new DrawCurveUnit(element.size, unpackColor(element.color), sender, fill);
    appendPoints(unit, element.ptArray);
    // The id travels beside the detail, not in it. A text that is no id leaves the unit without
    // one, and the unit is still shown.
    unit->setUnitId(UnitId::fromText(data.unit));
    return keepShowable(unit, sender, MessageType::WBDraw, log);
}

// Builds the unit that makeEntity's message describes. The page is set before the type is looked
// at, so it is filled in even when null is returned.
DrawUnit *BoardMessages::unitFromEntity(const QString &sender, const DrawUnitEntity &data, int *page, LogSummary *log)
{
    *page = pageIndex(data.page);
    const QColor color = unpackColor(data.color);
    DrawUnit *unit = nullptr;
    // Types 4 and 6 are read although wireType gives neither: it sends squares and circles as 3
    // and 5.
    switch (data.type) {
    case 1:
        // The outline of a filled rectangle, as a 300 stroke gives it.
        unit = new DrawCurveUnit(
            data.size, color, sender, data.isFill == 1 && data.ptArray.size() <= DrawCurveUnit::kMostFilledPoints);
        break;
    case 2:
        unit = new DrawLineUnit(data.size, color, sender);
        break;
    case 3:
    case 8:
        // A filled rectangle blanks part of the page; rebuilt unfilled it would leave that part showing here.
        unit = new DrawRectUnit(data.size, color, sender, data.isFill == 1);
        break;
    case 4:
        unit = new DrawSquareUnit(data.size, color, sender);
        break;
    case 5:
        unit = new DrawEllipseUnit(data.size, color, sender);
        break;
    case 6:
        unit = new DrawCircleUnit(data.size, color, sender);
        break;
    default:
        if (lineFor(log, QStringLiteral("305 dropped"), sender)) {
            qWarning().noquote()
                << QStringLiteral("<WhiteBoard> 305 from %1 dropped: type %2").arg(logField(sender)).arg(data.type);
        }
        return nullptr;
    }
    appendPoints(unit, data.ptArray);
    unit->setUnitId(UnitId::fromText(data.unit));
    return keepShowable(unit, sender, MessageType::WBDraw_New, log);
}

TextUnit *BoardMessages::textUnitFromData(const QString &sender, const WBTextData &data, int *page, LogSummary *log)
{
    return textUnit(sender, data, page, log, false);
}

// For a text that is kept rather than just received: one that would show nothing is still rebuilt,
// where textUnitFromData drops it. The check for two corners and the cutting to the limits apply
// to both.
TextUnit *BoardMessages::keptTextUnit(const QString &owner, const WBTextData &data, int *page, LogSummary *log)
{
    return textUnit(owner, data, page, log, true);
}

TextUnit *BoardMessages::textUnit(
    const QString &sender, const WBTextData &data, int *page, LogSummary *log, bool asFiled)
{
    *page = pageIndex(data.page);
    if (data.rect.size() < 2) {
        if (lineFor(log, QStringLiteral("304 dropped"), sender))
            qCritical().noquote() << QStringLiteral("receive WBTextData is wrong, rect point is less than 2.");
        return nullptr;
    }
    const QPoint topLeft = StrokeCodec::unpackPoint(data.rect.at(0));
    const QPoint bottomRight = StrokeCodec::unpackPoint(data.rect.at(1));
    // Rows 100 to 100 are refused and 100 to 101 pass; the width plays no part.
    if (!asFiled && (data.fontSize <= 0 || bottomRight.y() <= topLeft.y())) {
        if (lineFor(log, QStringLiteral("304 dropped"), sender)) {
            qWarning().noquote() << QStringLiteral("<WhiteBoard> 304 from %1 dropped: font size %2 over rows %3 to "
                                                   "%4 shows nothing")
                                        .arg(logField(sender))
                                        .arg(data.fontSize)
                                        .arg(topLeft.y())
                                        .arg(bottomRight.y());
        }
        return nullptr;
    }
    // A text beyond what a text box makes is cut, not dropped: the sender's board holds the unit, and an undo
    // there takes back this one here as well.
    auto *unit = new TextUnit(unpackColor(data.color), sender, leftWhole(data.fontName, TextUnit::kMaxFontFamilyChars));
    // Only the upper limit is applied here. A size of 0 or less has been refused above, unless the
    // text is a kept one, which keeps its size as it is.
    unit->setFontSize(qMin(data.fontSize, int(TextUnit::kMaxFontSize)));
    unit->setRect(QRect(topLeft, bottomRight));
    unit->setText(data.text);
    unit->setUnitId(UnitId::fromText(data.unit));
    // The unit cuts its text itself, so a text shorter than the one sent is the sign of it. The
    // font size and name are compared with their limits directly.
    const bool cut = unit->text().size() < data.text.size() || data.fontSize > TextUnit::kMaxFontSize
        || data.fontName.size() > TextUnit::kMaxFontFamilyChars;
    // The cut is tested first, so the log summary is asked only about texts that were really cut.
    // The line gives sizes only and leaves the member's text out of the log.
    if (cut && lineFor(log, QStringLiteral("304 cut"), sender)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> 304 from %1 cut to what a text holds (%2 characters in "
                                               "%3 lines, font size %4, a font name of %5 characters): %6 characters "
                                               "in %7 lines, font size %8, a font name of %9 characters")
                                    .arg(logField(sender))
                                    .arg(TextUnit::kMaxChars)
                                    .arg(TextUnit::kMaxLines)
                                    .arg(TextUnit::kMaxFontSize)
                                    .arg(TextUnit::kMaxFontFamilyChars)
                                    .arg(data.text.size())
                                    .arg(unit->lineSlots())
                                    .arg(data.fontSize)
                                    .arg(data.fontName.size());
    }
    return unit;
}
