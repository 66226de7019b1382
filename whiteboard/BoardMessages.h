// The wire form of the whiteboard's drawing: units into classroom message records and back. Everything is
// computed against a given page image size, so every board that draws over a page sends and rebuilds alike.
#pragma once

#include "protocol/DrawUnitData.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/WBTextData.h"

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

class DrawLayer;
class DrawUnit;
class LogSummary;
class TextUnit;

class BoardMessages
{
public:
    // Where a board stands when it sends: its class, material, 0-based page and page image size.
    struct Page
    {
        QString classId;
        QString materialId;
        int page = 0;
        QSize imageSize;
    };

    // The 0-based page of a 1-based page on the wire; -1, which no page has, for a wire page below 1.
    static int pageIndex(int wirePage) { return wirePage >= 1 ? wirePage - 1 : -1; }

    // Points per 300 segment of a stroke.
    static constexpr int kSegmentPoints = 50;

    static double packColor(const QColor &color);
    // A received 0 reads as opaque blue.
    static QColor unpackColor(double packed);

    // The 305 kind of a unit kind (the arrow's 7 is turned into a curve when its points are taken).
    static int wireType(int unitKind);
    // Start, tip, tip, second head end, tip, first head end; the head ends lie inside the image.
    static QVector<QPoint> arrowPoints(const DrawUnit &unit, const QSize &image);
    // A closed polyline around an ellipse or circle unit; empty for any other or an invalid unit.
    static QVector<QPoint> ellipsePoints(const DrawUnit &unit, const QSize &image);
    // The points the 300 form sends for a unit: its points, a closed rectangle, or the computed outline.
    static QVector<QPoint> outlinePoints(const DrawUnit &unit, const QSize &image);

    // The whole unit as one 305 record; a drawn unit's kind is logged, a page's worth sent at once is not.
    static DrawUnitEntity makeEntity(const DrawUnit &unit, const Page &page, bool logKind = true);
    // Page, pen and fill of a unit sent as 300 segments, with its outline packed into ptArray.
    static DrawUnitEntity strokeHeader(const DrawUnit &unit, const Page &page);
    static DrawObjectDetail makeSegmentDetail(const DrawUnitEntity &header, const QVector<int> &segment);
    static DrawUnitData makeDrawUnitData(const DrawObjectDetail &detail, const Page &page);
    // The 304 record of a committed text.
    static WBTextData makeTextData(const TextUnit &unit, const Page &page);
    // The id a 300 segment of the unit carries (the unit's serial and the segment's index); empty for a unit
    // without an id. makeEntity() and makeTextData() write the unit's own id.
    static QString segmentId(const DrawLayer &unit, int index);

    // Whether a received unit is one the class's teacher passes on for another member (a catch-up): it names its
    // author, the author is written as a member's id, and its sender is the teacher. Only such a unit is filed as
    // its author's; any other is its sender's, whatever it names.
    static bool isPassedOn(const QString &sender, const QString &author, const QString &teacher);

    // What a log line shows of a text from the wire (an id, a class id, a font name): a short masked excerpt.
    static QString logField(const QString &wireText);

    // Reads one objectdetail element with the payload records' own reader.
    static void readDrawUnitElement(const QJsonValue &value, DrawObjectElement &element);
    // The unit a message describes, owned by sender, and its 0-based page; null (with a log line) when the
    // message gives no unit that can be shown. A received text keeps at most what a text may hold (TextUnit),
    // with a warning line. With a log given, a line is written only when it admits it for the sender.
    static DrawUnit *unitFromDrawData(
        const QString &sender, const DrawUnitData &data, int *page, LogSummary *log = nullptr);
    static DrawUnit *unitFromEntity(
        const QString &sender, const DrawUnitEntity &data, int *page, LogSummary *log = nullptr);
    static TextUnit *textUnitFromData(
        const QString &sender, const WBTextData &data, int *page, LogSummary *log = nullptr);
    // A kept text read back as it was filed, even one that shows nothing (no font size, or corners on one row): it
    // is still its author's unit there.
    static TextUnit *keptTextUnit(const QString &owner, const WBTextData &data, int *page, LogSummary *log = nullptr);

private:
    static QVector<int> packPoints(const QVector<QPoint> &points);
    static void appendPoints(DrawUnit *unit, const QVector<int> &packed);
    // Null, with a warning line, for a unit that could never be painted.
    static DrawUnit *keepShowable(DrawUnit *unit, const QString &sender, int type, LogSummary *log);
    static TextUnit *textUnit(const QString &sender, const WBTextData &data, int *page, LogSummary *log, bool asFiled);
};
