/*
 * Checks what a whiteboard puts on the wire when its user draws, erases, undoes, places text or
 * turns a page. For every data row, init() builds a new board on its second page, with a roster,
 * an outbox and a transport that records outgoing text in m_sent. A test then adjusts the roster
 * if it needs to, triggers a board action and calls takeSent() to get the parsed envelopes. The
 * roster decides the form of a stroke: one whole-unit 305 message, or 300 messages that carry its
 * points in segments. Expected coordinates are relative to the page, 0 to 10000 on either axis, so
 * pixel positions go through rel() first.
 */
#include "core/BuiltinSettings.h"
#include "protocol/MessageTypes.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/DrawArrowLineUnit.h"
#include "whiteboard/DrawCircleUnit.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawEllipseUnit.h"
#include "whiteboard/DrawLineUnit.h"
#include "whiteboard/DrawRectUnit.h"
#include "whiteboard/DrawSquareUnit.h"
#include "whiteboard/TextUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <cmath>
#include <memory>

using namespace pelto::test;

namespace {

// The page image of every board here is 1000 x 500 pixels.
const QSize kImage(1000, 500);

// Turns a pixel of the page image into the relative units a stroke carries. The axes scale
// separately: 100 of 1000 pixels across is 1000, but 100 of 500 pixels down is 2000, so pixel
// (100, 100) becomes (1000, 2000).
QPoint rel(int x, int y)
{
    return DrawLayer::toRelativePoint(QPoint(x, y), kImage.width(), kImage.height());
}

// A unit of a tool kind over the given relative points.
std::unique_ptr<DrawUnit> makeUnit(const QString &kind, const QVector<QPoint> &points, const QColor &color = Qt::red)
{
    // The kind must be one of the names tested below, because the points are appended without
    // checking that a unit was made. The width 4 comes back as "size" in the payloads, and the
    // last argument of DrawRectUnit as "isFill".
    std::unique_ptr<DrawUnit> unit;
    if (kind == QLatin1String("curve"))
        unit = std::make_unique<DrawCurveUnit>(4, color, kOwnUid, false);
    else if (kind == QLatin1String("line"))
        unit = std::make_unique<DrawLineUnit>(4, color, kOwnUid);
    else if (kind == QLatin1String("rect"))
        unit = std::make_unique<DrawRectUnit>(4, color, kOwnUid, false);
    else if (kind == QLatin1String("filled rect"))
        unit = std::make_unique<DrawRectUnit>(4, color, kOwnUid, true);
    else if (kind == QLatin1String("square"))
        unit = std::make_unique<DrawSquareUnit>(4, color, kOwnUid);
    else if (kind == QLatin1String("ellipse"))
        unit = std::make_unique<DrawEllipseUnit>(4, color, kOwnUid);
    else if (kind == QLatin1String("circle"))
        unit = std::make_unique<DrawCircleUnit>(4, color, kOwnUid);
    else if (kind == QLatin1String("arrow"))
        unit = std::make_unique<DrawArrowLineUnit>(4, color, kOwnUid);
    for (const QPoint &point : points)
        unit->appendPoint(point);
    // The caller keeps the unit and lends the board a plain pointer. It has to outlive the send,
    // and ellipseOutline() still reads it afterwards.
    return unit;
}

// Reads a "ptArray", where one integer holds a whole point as y * 65536 + x. For example 163845000
// is 2500 * 65536 + 5000, which is the point (5000, 2500). A missing array reads as empty and
// gives no points.
QVector<QPoint> unpack(const QJsonArray &array)
{
    QVector<QPoint> points;
    for (const QJsonValue &value : array)
        points.append(StrokeCodec::unpackPoint(value.toInt()));
    return points;
}

// Points 10 units apart on one level line. No two are equal, which segments() needs: it looks up a
// segment's first point with indexOf() to learn where the segment starts in the stroke.
QVector<QPoint> horizontalPoints(int count)
{
    QVector<QPoint> points;
    for (int i = 0; i < count; ++i)
        points.append(QPoint(100 + i * 10, 5000));
    return points;
}

} // namespace

// Qt Test runs each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls init() and cleanup() around every row. A row therefore starts with a new board
// and an empty record, while the members that init() does not replace live on through the whole
// run.
class TestBoardSharing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void colours_data();
    void colours();
    void segments_data();
    void segments();
    void shapes_data();
    void shapes();
    void ellipseOutline_data();
    void ellipseOutline();
    void arrowHeadsStayOnThePage_data();
    void arrowHeadsStayOnThePage();
    void protocolChoice_data();
    void protocolChoice();
    void exactPayloads_data();
    void exactPayloads();
    void pageTurnByRoleAndRoster_data();
    void pageTurnByRoleAndRoster();

private:
    // The messages sent since the last call, as envelopes.
    QList<QJsonObject> takeSent();
    // The sent 300 segments' points, in order.
    QList<QVector<QPoint>> segmentPoints(const QList<QJsonObject> &sent);

    QTemporaryDir m_tmp;
    // Must be reset in cleanup(), not left to the destructor. The board is given pointers to
    // m_roster and m_outbox, and as members declared later these would be destroyed before the
    // window.
    std::unique_ptr<BoardWindow> m_window;
    WidgetWhiteBoard *m_board = nullptr;
    UserList m_roster;
    // The class's outbox the boards are handed, as the session hands its own.
    ClassOutbox m_outbox = classOutbox();
    // Shared with the ChannelCapture inside the dispatcher, so the list stays valid whichever of
    // the two lets go of it first.
    std::shared_ptr<QStringList> m_sent;
};

// Runs once before the rows. The temporary directory is shared by all of them, so an unusable one
// stops the run here instead of failing in each test.
void TestBoardSharing::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
}

void TestBoardSharing::init()
{
    // The true stands for the student role. pageTurnByRoleAndRoster() calls this again with its
    // own flag when it needs the teacher.
    useRole(m_tmp.path(), true, kOwnUid);
    m_sent = std::make_shared<QStringList>();
    // The capture has to be in place before the board exists, so that anything the board sends is
    // recorded and nothing goes to a real transport.
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ChannelCapture>(m_sent));
    m_window = std::make_unique<BoardWindow>();
    m_board = m_window->open();
    QVERIFY(m_board);
    QCOMPARE(m_board->pageImageSize(), kImage);
    // The roster object outlives a row, and tests change a member's version or channel state in
    // it. Later rows count on this refill to start from a roster that selects the 305 form.
    fillRoster(m_roster);
    // The board works from this same object, not from a snapshot: tests change a version after
    // this call and expect the next stroke to follow it.
    m_board->setUserList(&m_roster, kClassId);
    m_board->setOutbox(&m_outbox);
    // This material id is the "mtlid" expected in the payloads and the second argument of the page
    // turn signal.
    m_board->setMaterialInfo(QStringLiteral("m7"), QString(), QString());
    passPageTurnsToClass(m_board, kClassId);
    // Page 2 on the wire.
    QVERIFY(m_board->gotoPage(1, m_board->scalePercent()));
}

void TestBoardSharing::cleanup()
{
    // The window goes first, while the dispatcher, roster and outbox its board was set up with are
    // still there. The plain m_board pointer is cleared next because its board belonged to that
    // window.
    m_window.reset();
    m_board = nullptr;
    // Destroying the singleton also drops the capture of this row. The next init() gets a new
    // dispatcher and gives it a new list.
    Singleton<SendAndReceiveMsg>::destroy();
    setBuiltinSettingsFileForTesting(QString());
}

// Parses the recorded texts in sending order and then empties the list the capture writes to. A
// second call without a new action in between returns nothing, so a test must keep the result if
// it needs it twice.
QList<QJsonObject> TestBoardSharing::takeSent()
{
    QList<QJsonObject> envelopes;
    for (const QString &text : qAsConst(*m_sent))
        envelopes.append(envelopeOf(text));
    m_sent->clear();
    return envelopes;
}

QList<QVector<QPoint>> TestBoardSharing::segmentPoints(const QList<QJsonObject> &sent)
{
    // A 300 message holds its stroke in "objectdetail", which is a string that itself contains
    // JSON. It has to be parsed a second time before "element" and "ptArray" can be read. One
    // entry is added per envelope, even if its array is empty, so the number of segments equals
    // the number of messages.
    QList<QVector<QPoint>> segments;
    for (const QJsonObject &envelope : sent) {
        const QJsonObject data = envelope.value(QLatin1String("data")).toObject();
        const QJsonObject detail
            = QJsonDocument::fromJson(data.value(QLatin1String("objectdetail")).toString().toUtf8()).object();
        segments.append(
            unpack(detail.value(QLatin1String("element")).toObject().value(QLatin1String("ptArray")).toArray()));
    }
    return segments;
}

void TestBoardSharing::colours_data()
{
    // The packed value holds alpha, blue, green and red from the highest byte to the lowest.
    // #f54330 with full alpha is 0xFF3043F5, or 4281353205, and QColor(1, 2, 3, 128) is
    // 0x80030201. The column is a double because these values are above the largest signed 32-bit
    // integer.
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("packed");
    QTest::newRow("opaque red") << QColor(255, 0, 0, 255) << 4278190335.0;
    QTest::newRow("opaque blue") << QColor(0, 0, 255, 255) << 4294901760.0;
    QTest::newRow("#f54330") << QColor(QStringLiteral("#f54330")) << 4281353205.0;
    QTest::newRow("half transparent") << QColor(1, 2, 3, 128) << double(0x80030201u);
}

void TestBoardSharing::colours()
{
    QFETCH(QColor, colour);
    QFETCH(double, packed);
    QCOMPARE(BoardMessages::packColor(colour), packed);
    QCOMPARE(BoardMessages::unpackColor(packed), colour);
    // What a sent stroke carries.
    m_roster.setImProtocolVersion(kOtherUid, 2);
    auto unit = makeUnit(QStringLiteral("line"), {QPoint(0, 0), QPoint(5000, 2500)}, colour);
    m_board->board().sendStroke(unit.get());
    const QList<QJsonObject> sent = takeSent();
    QCOMPARE(sent.size(), 1);
    const QString detail
        = sent.at(0).value(QLatin1String("data")).toObject().value(QLatin1String("objectdetail")).toString();
    QCOMPARE(QJsonDocument::fromJson(detail.toUtf8())
                 .object()
                 .value(QLatin1String("element"))
                 .toObject()
                 .value(QLatin1String("color"))
                 .toDouble(),
        packed);
}

void TestBoardSharing::segments_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("sizes");
    // 0-based indices into the stroke of each segment's first point.
    QTest::addColumn<QList<int>>("starts");
    // A segment holds at most 50 points and starts with the last point of the one before, so the
    // drawn line has no gap. With 120 points the segments cover indices 0 to 49, 49 to 98 and 98
    // to 119, which makes 50, 50 and 22: two more than 120 because two points are sent twice.
    QTest::newRow("120 points") << 120 << QList<int> {50, 50, 22} << QList<int> {0, 49, 98};
    QTest::newRow("50 points") << 50 << QList<int> {50} << QList<int> {0};
    // The point left over cannot travel alone: it goes out with the shared point 49, as a segment
    // of two.
    QTest::newRow("51 points") << 51 << QList<int> {50, 2} << QList<int> {0, 49};
    // One point makes no line, so nothing is sent, yet the two log lines are still expected, the
    // second with 0 segments.
    QTest::newRow("one point") << 1 << QList<int> {} << QList<int> {};
}

void TestBoardSharing::segments()
{
    QFETCH(int, count);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, starts);
    // One member in the channel at version 2 is enough to move the board from 305 to 300.
    m_roster.setImProtocolVersion(kOtherUid, 2);
    const QVector<QPoint> points = horizontalPoints(count);
    auto unit = makeUnit(QStringLiteral("curve"), points);
    // Has to exist before the send, because it is asked afterwards for the lines logged in
    // between.
    MessageCapture capture;
    m_board->board().sendStroke(unit.get());
    const QList<QJsonObject> sent = takeSent();
    QList<int> actualSizes;
    QList<int> actualStarts;
    // Checks the content as well as the sizes: each segment must equal the stretch of the original
    // stroke that begins at its first point.
    for (const QVector<QPoint> &segment : segmentPoints(sent)) {
        actualSizes.append(segment.size());
        actualStarts.append(points.indexOf(segment.first()));
        QCOMPARE(segment, points.mid(actualStarts.last(), segment.size()));
    }
    QCOMPARE(actualSizes, sizes);
    QCOMPARE(actualStarts, starts);
    for (const QJsonObject &envelope : sent)
        QCOMPARE(envelope.value(QLatin1String("type")).toInt(), 300);
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("send 300 protocol")));
    QVERIFY(capture.hasMessage(QtInfoMsg,
        QStringLiteral("<WhiteBoard> draw msg(2 page, %1 points) devide into %2 segment.")
            .arg(count)
            .arg(sizes.size())));
}

void TestBoardSharing::shapes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("whole"); // 305, else 300
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("isFill");
    QTest::addColumn<QVector<QPoint>>("points");

    // On this page the box from c0 to c1 runs from pixel (100, 100) to (300, 300). It is as wide
    // as it is high in pixels, though not in relative units, so the same corners serve the square
    // and circle rows.
    const QPoint c0(1000, 2000);
    const QPoint c1(3000, 6000);
    // In segments a rectangle becomes a plain line through its corners, and the first corner is
    // repeated at the end to close it. As a whole unit it is just the two opposite corners.
    const QVector<QPoint> closed {c0, QPoint(3000, 2000), c1, QPoint(1000, 6000), c0};
    // An arrow (100,100) -> (200,100) in pixels: its head ends are (190,106) and (190,93) before conversion.
    const QPoint p0 = rel(100, 100);
    const QPoint p1 = rel(200, 100);
    // The arrow is three strokes given as pairs of points: the shaft from p0 to p1, then one side
    // of the head and the other, both starting at the tip p1.
    const QVector<QPoint> arrow {p0, p1, p1, rel(190, 93), p1, rel(190, 106)};

    // The type is 1 for a plain list of points, which covers whatever is sent in segments. Whole
    // units use 2 for a line, 3 for a rectangle or square and 5 for an ellipse or circle. The
    // arrow keeps type 1 even as a whole unit, because its head is sent as points.
    QTest::newRow("filled rectangle, segments") << "filled rect" << false << 1 << 1 << closed;
    QTest::newRow("rectangle, segments") << "rect" << false << 1 << 0 << closed;
    QTest::newRow("square, segments") << "square" << false << 1 << 0 << closed;
    QTest::newRow("filled rectangle, whole") << "filled rect" << true << 3 << 1 << QVector<QPoint> {c0, c1};
    QTest::newRow("rectangle, whole") << "rect" << true << 3 << 0 << QVector<QPoint> {c0, c1};
    QTest::newRow("square, whole") << "square" << true << 3 << 0 << QVector<QPoint> {c0, c1};
    QTest::newRow("circle, whole") << "circle" << true << 5 << 0 << QVector<QPoint> {c0, c1};
    QTest::newRow("ellipse, whole") << "ellipse" << true << 5 << 0 << QVector<QPoint> {c0, c1};
    QTest::newRow("line, whole") << "line" << true << 2 << 0 << QVector<QPoint> {c0, c1};
    QTest::newRow("line, segments") << "line" << false << 1 << 0 << QVector<QPoint> {c0, c1};
    QTest::newRow("arrow, whole") << "arrow" << true << 1 << 0 << arrow;
    QTest::newRow("arrow, segments") << "arrow" << false << 1 << 0 << arrow;
}

void TestBoardSharing::shapes()
{
    QFETCH(QString, kind);
    QFETCH(bool, whole);
    QFETCH(int, type);
    QFETCH(int, isFill);
    QFETCH(QVector<QPoint>, points);
    if (!whole)
        m_roster.setImProtocolVersion(kOtherUid, 2);
    const QVector<QPoint> corners = kind == QLatin1String("arrow")
        ? QVector<QPoint> {rel(100, 100), rel(200, 100)}
        : QVector<QPoint> {QPoint(1000, 2000), QPoint(3000, 6000)};
    auto unit = makeUnit(kind, corners);
    m_board->board().sendStroke(unit.get());
    const QList<QJsonObject> sent = takeSent();
    QCOMPARE(sent.size(), 1);
    const QJsonObject data = sent.at(0).value(QLatin1String("data")).toObject();
    // In a 305 the drawing fields lie directly in "data". In a 300 they lie in the nested
    // "element", so shape is replaced below and the checks at the end serve both forms.
    QJsonObject shape = data;
    if (whole) {
        QCOMPARE(sent.at(0).value(QLatin1String("type")).toInt(), 305);
        QCOMPARE(data.value(QLatin1String("page")).toInt(), 2);
    } else {
        QCOMPARE(sent.at(0).value(QLatin1String("type")).toInt(), 300);
        QCOMPARE(data.value(QLatin1String("objecttype")).toInt(), 1);
        QCOMPARE(data.value(QLatin1String("atPage")).toInt(), 2);
        shape = QJsonDocument::fromJson(data.value(QLatin1String("objectdetail")).toString().toUtf8())
                    .object()
                    .value(QLatin1String("element"))
                    .toObject();
        QCOMPARE(shape.value(QLatin1String("page")).toInt(), 2);
    }
    QCOMPARE(shape.value(QLatin1String("type")).toInt(), type);
    QCOMPARE(shape.value(QLatin1String("isFill")).toInt(), isFill);
    QCOMPARE(shape.value(QLatin1String("size")).toInt(), 4);
    QCOMPARE(unpack(shape.value(QLatin1String("ptArray")).toArray()), points);
}

void TestBoardSharing::ellipseOutline_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("box"); // pixels
    // These boxes are built from two points, so right() and bottom() return exactly the second
    // point, while width() would be one more than the distance. The tests use the edges for that
    // reason.
    QTest::newRow("small circle, 20 steps") << "circle" << QRect(QPoint(100, 100), QPoint(120, 120));
    QTest::newRow("wide ellipse, 5 px steps") << "ellipse" << QRect(QPoint(100, 100), QPoint(700, 300));
    QTest::newRow("no radius") << "circle" << QRect(QPoint(400, 200), QPoint(400, 200));
}

void TestBoardSharing::ellipseOutline()
{
    QFETCH(QString, kind);
    QFETCH(QRect, box);
    // The outline is calculated by the sender only for the 300 form; a 305 carries just the two
    // corners.
    m_roster.setImProtocolVersion(kOtherUid, 2);
    auto unit = makeUnit(kind, {rel(box.left(), box.top()), rel(box.right(), box.bottom())});
    m_board->board().sendStroke(unit.get());
    QVector<QPoint> outline;
    const QList<QVector<QPoint>> segments = segmentPoints(takeSent());
    QVERIFY(!segments.isEmpty());
    // Joins the segments into one outline. Every segment after the first repeats the last point of
    // the one before, so that point is skipped; otherwise the count and the comparison below would
    // be off.
    for (int i = 0; i < segments.size(); ++i)
        outline += i == 0 ? segments.at(i) : segments.at(i).mid(1);
    QCOMPARE(outline, BoardMessages::ellipsePoints(*unit, m_board->pageImageSize()));
    // Closed, each point on the ellipse within a pixel of rounding, about 5 pixels of arc apart.
    QCOMPARE(outline.first(), outline.last());
    const double cx = (box.left() + box.right()) / 2;
    const double cy = (box.top() + box.bottom()) / 2;
    const double rx = std::abs(cx - box.right());
    const double ry = std::abs(cy - box.bottom());
    // The angle step gives about 5 pixels of arc on the larger radius but is capped at about a
    // twentieth of a turn. Radius 10 would give 0.5, so the cap applies and there are 20 steps;
    // radius 300 gives 5 / 300 and 377 steps. The 1e-9 keeps a zero radius from dividing by zero,
    // and it too ends at 20 steps.
    const double steps = std::ceil(2 * M_PI / std::min(5.0 / std::max({rx, ry, 1e-9}), 0.31415927));
    // A closed outline has one point more than it has steps, so 20 steps make 21 points. One point
    // either way is allowed for rounding in the step count.
    QVERIFY2(std::abs(outline.size() - (steps + 1)) <= 1, qPrintable(QString::number(outline.size())));
    for (const QPoint &point : outline) {
        const QPoint pixel = DrawLayer::toAbsolutePoint(point, kImage.width(), kImage.height());
        if (rx > 0 && ry > 0) {
            const double fx = (pixel.x() - cx) / rx;
            const double fy = (pixel.y() - cy) / ry;
            // Dividing by the radii maps the ellipse to a unit circle, so the distance from 1 is
            // the error. Multiplying by the smaller radius turns it back into pixels: with radii
            // 300 and 100, a point at the top that is one pixel too high gives 0.01 * 100 = 1.
            QVERIFY2(std::abs(std::hypot(fx, fy) - 1) * std::min(rx, ry) < 3.0,
                qPrintable(QStringLiteral("%1,%2").arg(pixel.x()).arg(pixel.y())));
        } else {
            // With no radius the division above is impossible, and the whole outline must sit on
            // the single point of the box.
            QCOMPARE(pixel, box.topLeft());
        }
    }
}

void TestBoardSharing::arrowHeadsStayOnThePage_data()
{
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QPoint>("start"); // pixels
    QTest::addColumn<QPoint>("tip");
    // One side of this head would end a few pixels to the right of x = 1000, beyond the relative
    // limit of 10000, so it has to be moved back to the edge.
    QTest::newRow("upward on the right edge, whole") << true << QPoint(1000, 400) << QPoint(1000, 100);
    QTest::newRow("upward on the right edge, segments") << false << QPoint(1000, 400) << QPoint(1000, 100);
    QTest::newRow("leftward on the top edge") << true << QPoint(600, 0) << QPoint(300, 0);
    QTest::newRow("into the bottom-left corner") << true << QPoint(300, 200) << QPoint(0, 500);
}

void TestBoardSharing::arrowHeadsStayOnThePage()
{
    QFETCH(bool, whole);
    QFETCH(QPoint, start);
    QFETCH(QPoint, tip);
    if (!whole)
        m_roster.setImProtocolVersion(kOtherUid, 2);
    auto unit = makeUnit(QStringLiteral("arrow"), {rel(start.x(), start.y()), rel(tip.x(), tip.y())});
    m_board->board().sendStroke(unit.get());
    const QList<QJsonObject> sent = takeSent();
    QCOMPARE(sent.size(), 1);
    const QJsonObject data = sent.at(0).value(QLatin1String("data")).toObject();
    const QVector<QPoint> points = unpack(strokePoints(data, whole));
    // Two points each for the shaft and the two sides of the head. Clamping may move a point but
    // must not drop one, because the indices below rely on this layout.
    QCOMPARE(points.size(), 6);
    for (const QPoint &point : points) {
        QVERIFY2(point.x() >= 0 && point.x() <= 10000 && point.y() >= 0 && point.y() <= 10000,
            qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
    }
    // The heads still point back from the tip, 12 pixels or less (clamped) long.
    for (const int head : {3, 5}) {
        const QPoint pixel = DrawLayer::toAbsolutePoint(points.at(head), kImage.width(), kImage.height());
        // Manhattan length adds the two axes, so 12 pixels on a diagonal count as about 17; the
        // limit of 18 leaves one for rounding. The check after it makes sure clamping has not
        // folded the side into the tip.
        QVERIFY((pixel - tip).manhattanLength() <= 18);
        QVERIFY(pixel != tip);
    }
}

void TestBoardSharing::protocolChoice_data()
{
    QTest::addColumn<int>("version"); // of member s2
    QTest::addColumn<bool>("inChannel");
    QTest::addColumn<int>("type");
    // A low version counts only while its member is in the channel. The last two rows differ in
    // nothing else, and the board goes back to 305 when that member is out.
    QTest::newRow("everyone at version 3") << 3 << true << 305;
    QTest::newRow("a member at version 2 in the channel") << 2 << true << 300;
    QTest::newRow("the same member out of the channel") << 2 << false << 305;
}

void TestBoardSharing::protocolChoice()
{
    QFETCH(int, version);
    QFETCH(bool, inChannel);
    QFETCH(int, type);
    m_roster.setImProtocolVersion(kOtherUid, version);
    m_roster.setIsInChannel(kOtherUid, inChannel);
    auto unit = makeUnit(QStringLiteral("curve"), {QPoint(5000, 2500), QPoint(6000, 2500)});
    MessageCapture capture;
    m_board->board().sendStroke(unit.get());
    const QList<QJsonObject> sent = takeSent();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value(QLatin1String("type")).toInt(), type);
    QCOMPARE(sent.at(0).value(QLatin1String("sender")).toString(), kOwnUid);
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("send %1 protocol").arg(type)));
    if (!inChannel)
        QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("1002 is not in channel")));
    // (5000, 2500) packs to 163845000 in either form.
    const QString text = QString::fromUtf8(QJsonDocument(sent.at(0)).toJson(QJsonDocument::Compact));
    // One search serves both forms. The points of a 300 sit in a JSON string inside the JSON,
    // where quotes are escaped but digits are not.
    QVERIFY2(text.contains(QLatin1String("163845000")), qPrintable(text));
}

void TestBoardSharing::exactPayloads_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("data");
    // The backslashes are part of the expected bytes, because "objectdetail" is JSON kept as a
    // string. Keys are in alphabetical order at both levels, as QJsonObject sorts them, and a new
    // field has to be added at its sorted place.
    const QByteArray segment = R"({"atPage":2,"classid":"880021","mtlid":"m7","objectdetail":)"
                               R"("{\"element\":{\"color\":4278190335,\"isFill\":0,\"page\":2,)"
                               R"(\"ptArray\":[163845000,163846000],\"size\":4,\"type\":1},\"version\":1}",)"
                               R"("objecttype":1})";
    QTest::newRow("stroke as a segment") << "segment" << 300 << segment;
    QTest::newRow("stroke as a whole unit")
        << "whole" << 305
        << QByteArray(R"({"classid":"880021","color":4278190335,"isFill":0,"mtlid":"m7","page":2,)"
                      R"("ptArray":[163845000,163846000],"size":4,"type":1})");
    // An erase names the page and an empty "rect". The button row expects the same bytes, so the
    // click and the direct call must end in the same message.
    QTest::newRow("erase") << "erase" << 303 << QByteArray(R"({"classid":"880021","mtlid":"m7","rect":[],"toPage":2})");
    QTest::newRow("erase button") << "erase button" << 303
                                  << QByteArray(R"({"classid":"880021","mtlid":"m7","rect":[],"toPage":2})");
    QTest::newRow("undo") << "undo" << 306 << QByteArray(R"({"classid":"880021","toPage":2})");
    // The "rect" is two packed corners: 131073000 is 2000 * 65536 + 1000 and 327684000 is 5000 *
    // 65536 + 4000, the corners (1000, 2000) and (4000, 5000) set in the test.
    QTest::newRow("text") << "text" << 304
                          << QByteArray(R"({"classid":"880021","color":4281353205,"fontName":"DejaVu Sans",)"
                                        R"("fontSize":380,"page":2,"rect":[131073000,327684000],"text":"Hi\nthere"})");
    QTest::newRow("page turn") << "page" << 301
                               << QByteArray(R"({"classid":"880021","mtlid":"m7","prePage":0,"toPage":3})");
}

void TestBoardSharing::exactPayloads()
{
    QFETCH(QString, action);
    QFETCH(int, type);
    QFETCH(QByteArray, data);
    auto unit = makeUnit(QStringLiteral("curve"), {QPoint(5000, 2500), QPoint(6000, 2500)});
    if (action == QLatin1String("segment")) {
        m_roster.setImProtocolVersion(kOtherUid, 2);
        m_board->board().sendStroke(unit.get());
    } else if (action == QLatin1String("whole")) {
        m_board->board().sendStroke(unit.get());
    } else if (action == QLatin1String("erase")) {
        // Takes the page index counted from 0, so index 1 goes out as "toPage" 2.
        m_board->board().eraseOwn(m_board->currentPageIndex());
    } else if (action == QLatin1String("erase button")) {
        m_board->on_btnErase_clicked();
    } else if (action == QLatin1String("undo")) {
        m_board->board().undoOwn(m_board->currentPageIndex());
    } else if (action == QLatin1String("text")) {
        TextUnit text(QColor(QStringLiteral("#f54330")), kOwnUid, QStringLiteral("DejaVu Sans"));
        text.setText(QStringLiteral("Hi\nthere"));
        text.setFontSize(380);
        text.setRect(QRect(QPoint(1000, 2000), QPoint(4000, 5000)));
        // The 304 as the board sends a placed text, on the wire.
        m_board->board().outbox()->toClass(
            BoardMessages::makeTextData(text, m_board->board().boardPage()), MessageType::WBText);
    } else if (action == QLatin1String("page")) {
        // Takes the page number as it is sent, counted from 1, unlike the erase and undo calls: 3
        // goes out as 3.
        m_board->sendPageTurn(3);
    }
    const QList<QJsonObject> sent = takeSent();
    QCOMPARE(sent.size(), 1);
    const QJsonObject envelope = sent.at(0);
    QCOMPARE(envelope.value(QLatin1String("type")).toInt(), type);
    QCOMPARE(envelope.value(QLatin1String("sender")).toString(), kOwnUid);
    QCOMPARE(envelope.value(QLatin1String("src")).toInt(), 1);
    QCOMPARE(envelope.value(QLatin1String("version")).toInt(), 3);
    // Only "data" is compared byte for byte. The envelope around it is checked field by field
    // above.
    QCOMPARE(QJsonDocument(envelope.value(QLatin1String("data")).toObject()).toJson(QJsonDocument::Compact), data);
}

void TestBoardSharing::pageTurnByRoleAndRoster_data()
{
    // Either role's board asks the class for its turn (the class window passes only the teacher's on); a board
    // without a roster asks nothing.
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<bool>("roster");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("asks");
    QTest::newRow("teacher with a roster") << true << true << 1 << 1;
    QTest::newRow("teacher without a roster") << true << false << 0 << 0;
    QTest::newRow("student with a roster") << false << true << 1 << 1;
    QTest::newRow("student without a roster") << false << false << 0 << 0;
}

void TestBoardSharing::pageTurnByRoleAndRoster()
{
    QFETCH(bool, teacher);
    QFETCH(bool, roster);
    QFETCH(int, messages);
    QFETCH(int, asks);
    // Replaces the role set by init(). The roster is refilled for the same user, so that the role,
    // the roster and the expected sender agree.
    useRole(m_tmp.path(), !teacher, teacher ? kTeacherUid : kOwnUid);
    fillRoster(m_roster, teacher ? kTeacherUid : kOwnUid);
    m_board->setUserList(roster ? &m_roster : nullptr, kClassId);
    // Both spies must be connected before the turn, since they record only what is emitted after
    // they are made.
    QSignalSpy asked(m_board, &WidgetWhiteBoard::pageTurnRequested);
    QSignalSpy turned(m_board, &WidgetWhiteBoard::signal_turnPage);
    m_board->sendPageTurn(3);
    const QList<QJsonObject> sent = takeSent();
    QCOMPARE(sent.size(), messages);
    QCOMPARE(asked.count(), asks);
    if (asks)
        QCOMPARE(asked.at(0), (QList<QVariant> {3, QStringLiteral("m7")}));
    // The board does not report the page itself: the class keeps the page it turned to.
    QCOMPARE(turned.count(), 0);
    if (messages)
        QCOMPARE(sent.at(0).value(QLatin1String("sender")).toString(), teacher ? kTeacherUid : kOwnUid);
    // Without a roster nothing at all goes out.
    if (!roster) {
        auto unit = makeUnit(QStringLiteral("curve"), {QPoint(1, 1), QPoint(2, 2)});
        m_board->board().sendStroke(unit.get());
        m_board->board().sendSegmentedDrawMsg(unit.get(), 50);
        // Here 0 is the first page, not the one init() opened. The missing roster must silence
        // these calls whatever page they name.
        m_board->board().eraseOwn(0);
        m_board->board().undoOwn(0);
        // Filing the text still succeeds without a roster; only the message to the class is left
        // out.
        QVERIFY(m_board->board().fileOwnText(new TextUnit(Qt::blue, kOwnUid, QStringLiteral("DejaVu Sans"))));
        QVERIFY(takeSent().isEmpty());
    }
}

PELTO_QTEST_MAIN(TestBoardSharing)
#include "tst_boardsharing.moc"
