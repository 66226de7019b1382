/*
 * Exercises the whiteboard's drawing units and the board that files them. A unit takes a gesture
 * through begin(), addPoint() and end() in pixels of a given board size, keeps the points in
 * ten-thousandths of that board, and turns them back into pixels in draw(). The tests compare the
 * stored points first, then paint into small images and probe single pixels, or read the log where
 * the outcome shows there. The last tests file units in a BoardUnits and follow their storage and
 * serials.
 */
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawArrowLineUnit.h"
#include "whiteboard/DrawCircleUnit.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawEllipseUnit.h"
#include "whiteboard/DrawLineUnit.h"
#include "whiteboard/DrawRectUnit.h"
#include "whiteboard/DrawSquareUnit.h"
#include "whiteboard/TextUnit.h"

#include <QFontMetrics>
#include <QImage>
#include <QRegularExpression>

#include <memory>

using pelto::test::MessageCapture;

namespace {

// The caller owns the unit. A kind without a case gives null, and the tests use the result
// unchecked, so a new kind in one of their tables needs a case here first. The plain and the
// filled rectangle are one class, told apart by the last argument alone.
std::unique_ptr<DrawUnit> makeUnit(int kind)
{
    const QColor red(255, 0, 0);
    const QString owner = QStringLiteral("u1");
    switch (kind) {
    case DRAW_CURVE:
        return std::make_unique<DrawCurveUnit>(2, red, owner, false);
    case DRAW_LINE:
        return std::make_unique<DrawLineUnit>(2, red, owner);
    case DRAW_RECT:
        return std::make_unique<DrawRectUnit>(2, red, owner, false);
    case DRAW_SQUARE:
        return std::make_unique<DrawSquareUnit>(2, red, owner);
    case DRAW_ELLIPSE:
        return std::make_unique<DrawEllipseUnit>(2, red, owner);
    case DRAW_CIRCLE:
        return std::make_unique<DrawCircleUnit>(2, red, owner);
    case DRAW_ARROW:
        return std::make_unique<DrawArrowLineUnit>(2, red, owner);
    case DRAW_FILLED_RECT:
        return std::make_unique<DrawRectUnit>(2, red, owner, true);
    default:
        return nullptr;
    }
}

// A new QImage has undefined pixels, so the fill is needed before an image can be compared as a
// whole or probed where nothing was painted.
QImage blackImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds a test the rows of the slot with
// the same name plus _data. Q_OBJECT in a .cpp file needs the .moc include at the end.
class TestDrawUnits : public QObject
{
    Q_OBJECT
private slots:
    void conversion_data();
    void conversion();
    void twoPointUnitsKeepStartAndLatest_data();
    void twoPointUnitsKeepStartAndLatest();
    void curveNeedsTwoPoints();
    void squareConstraint_data();
    void squareConstraint();
    void fillPainting_data();
    void fillPainting();
    void invalidShapeLogsAndPaintsNothing_data();
    void invalidShapeLogsAndPaintsNothing();
    void textFillsItsLineSlots_data();
    void textFillsItsLineSlots();
    void longTextIsPaintedInParts_data();
    void longTextIsPaintedInParts();
    void textIsNeverTallerThanTheBoard();
    void drawsWithOffset();
    void boardKeepsUnitsAtTheirSize();
    void serialsFollowTheUnitsFiled();
};

// A coordinate becomes value * 10000 / board length, cut to a whole number: 50 of 200 gives 2500,
// 1 of 3 gives 3333. A point outside the board, or a board with a zero side, leaves the point as
// it came.
void TestDrawUnits::conversion_data()
{
    QTest::addColumn<bool>("toRelative");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QSize>("board");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("relative inside") << true << QPoint(50, 25) << QSize(200, 100) << QPoint(2500, 2500);
    QTest::newRow("relative truncates") << true << QPoint(1, 2) << QSize(3, 3) << QPoint(3333, 6666);
    QTest::newRow("relative on the edge") << true << QPoint(200, 100) << QSize(200, 100) << QPoint(10000, 10000);
    // One axis out of range leaves both alone: y 50 would be 5000 on this board but stays 50. The
    // row above shows that the edge itself still converts.
    QTest::newRow("relative x beyond width") << true << QPoint(201, 50) << QSize(200, 100) << QPoint(201, 50);
    QTest::newRow("relative y beyond height") << true << QPoint(20, 101) << QSize(200, 100) << QPoint(20, 101);
    QTest::newRow("relative zero width") << true << QPoint(0, 50) << QSize(0, 100) << QPoint(0, 50);
    QTest::newRow("relative zero height") << true << QPoint(0, 0) << QSize(200, 0) << QPoint(0, 0);
    QTest::newRow("absolute inside") << false << QPoint(2500, 5000) << QSize(200, 100) << QPoint(50, 50);
    // Both cuts add up on a round trip: pixel 1 of 3 is stored as 3333 and comes back as 3333 * 3
    // / 10000 = 0, and pixel 2 comes back as 1.
    QTest::newRow("absolute truncates") << false << QPoint(3333, 6666) << QSize(3, 3) << QPoint(0, 1);
    QTest::newRow("absolute beyond 10000") << false << QPoint(10001, 20) << QSize(200, 100) << QPoint(10001, 20);
    QTest::newRow("absolute zero size") << false << QPoint(5000, 5000) << QSize(0, 0) << QPoint(5000, 5000);
}

void TestDrawUnits::conversion()
{
    QFETCH(bool, toRelative);
    QFETCH(QPoint, point);
    QFETCH(QSize, board);
    QFETCH(QPoint, expected);
    const QPoint result = toRelative ? DrawLayer::toRelativePoint(point, board.width(), board.height())
                                     : DrawLayer::toAbsolutePoint(point, board.width(), board.height());
    QCOMPARE(result, expected);
}

// The kind chosen by the caller and the number from type() are separate: both rectangles report 3,
// so type() can't tell a filled one from a plain one.
void TestDrawUnits::twoPointUnitsKeepStartAndLatest_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::newRow("line") << int(DRAW_LINE) << 2;
    QTest::newRow("arrow") << int(DRAW_ARROW) << 7;
    QTest::newRow("rectangle") << int(DRAW_RECT) << 3;
    QTest::newRow("filled rectangle") << int(DRAW_FILLED_RECT) << 3;
    QTest::newRow("ellipse") << int(DRAW_ELLIPSE) << 5;
}

void TestDrawUnits::twoPointUnitsKeepStartAndLatest()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    auto unit = makeUnit(kind);
    QCOMPARE(unit->type(), type);
    QVERIFY(!unit->isValid());
    unit->begin(100, 50, 400, 200);
    QVERIFY(!unit->isValid());
    // Points between begin() and end() replace one another: 120,60 and 160,80 leave no trace, and
    // only the start and the last point remain. On this 400 x 200 board these are 2500,2500 and
    // 5000,5000.
    unit->addPoint(120, 60, 400, 200);
    unit->addPoint(160, 80, 400, 200);
    unit->end(200, 100, 400, 200);
    QCOMPARE(unit->points(), (QVector<QPoint> {QPoint(2500, 2500), QPoint(5000, 5000)}));
    QVERIFY(unit->isValid());

    // A new gesture starts from scratch.
    unit->begin(40, 20, 400, 200);
    // 40 of 400 and 20 of 200 are both a tenth, hence 1000,1000. The two points of the earlier
    // gesture must be gone, or the unit would be valid again after one click.
    QCOMPARE(unit->points(), QVector<QPoint> {QPoint(1000, 1000)});
}

// A curve keeps all its points, unlike the two-point units. With a single point it paints nothing
// and logs no critical message, whereas the shapes do log one.
void TestDrawUnits::curveNeedsTwoPoints()
{
    DrawCurveUnit curve(4, Qt::red, QStringLiteral("u1"), false);
    QCOMPARE(curve.type(), 1);
    curve.begin(10, 10, 100, 100);
    QVERIFY(!curve.isValid());
    QImage image = blackImage(100, 100);
    // QImage shares its pixels until one copy is written to, so this keeps the state before draw()
    // whatever is painted into the other.
    const QImage before = image;
    MessageCapture capture;
    curve.draw(&image, 0, 0, 100, 100);
    QCOMPARE(image, before);
    QVERIFY(capture.messages(QtCriticalMsg).isEmpty());

    curve.addPoint(90, 10, 100, 100);
    curve.addPoint(90, 90, 100, 100);
    QCOMPARE(curve.points().size(), 3);
    QVERIFY(curve.isValid());
    curve.draw(&image, 0, 0, 100, 100);
    // The stroke runs from 10,10 to 90,10 and on to 90,90, so this pixel lies on the first stretch
    // and the next one on the second.
    QCOMPARE(QColor(image.pixel(50, 10)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(90, 50)), QColor(Qt::red));
}

// The longer of the two drag distances gives the side, which is then cut to the room left in the
// drag's direction. Up and left from 200,100 to 150,40 is 50 by 60, so the side is 60 and the end
// 140,40.
void TestDrawUnits::squareConstraint_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QPoint>("end");
    // Board 400 x 160: the start points are sixteenths of it, so they convert back exactly.
    for (int kind : {int(DRAW_SQUARE), int(DRAW_CIRCLE)}) {
        const char *name = kind == DRAW_SQUARE ? "square" : "circle";
        // A level drag has no vertical direction, and the square then opens upwards. The drag is
        // 100 wide but only 60 lie above the start, so the end is 160,0; in the next row 80 fit.
        QTest::addRow("%s exactly right, limited by the top", name)
            << kind << QPoint(100, 60) << QPoint(200, 60) << QPoint(160, 0);
        QTest::addRow("%s exactly right, room above", name)
            << kind << QPoint(100, 150) << QPoint(180, 150) << QPoint(180, 70);
        // Here the drag is 100 by 10 and asks for a side of 100. Only 30 are left below y 130, so
        // both axes shrink to 30 and the shape stays square.
        QTest::addRow("%s 30 above the bottom, 100 right 10 down", name)
            << kind << QPoint(100, 130) << QPoint(200, 140) << QPoint(130, 160);
        // The drag is 5 by 100, but x 375 leaves 25 to the right edge, so the end is 400,45.
        QTest::addRow("%s mostly down, limited by the right edge", name)
            << kind << QPoint(375, 20) << QPoint(380, 120) << QPoint(400, 45);
        QTest::addRow("%s up and left", name) << kind << QPoint(200, 100) << QPoint(150, 40) << QPoint(140, 40);
    }
}

void TestDrawUnits::squareConstraint()
{
    QFETCH(int, kind);
    QFETCH(QPoint, start);
    QFETCH(QPoint, drag);
    QFETCH(QPoint, end);
    auto unit = makeUnit(kind);
    unit->begin(start.x(), start.y(), 400, 160);
    // A move before the end must neither add a third point nor influence the final side, which is
    // measured from the start.
    unit->addPoint(start.x() + 5, start.y() + 5, 400, 160);
    unit->end(drag.x(), drag.y(), 400, 160);
    QCOMPARE(unit->points().size(), 2);
    QCOMPARE(DrawLayer::toAbsolutePoint(unit->points().at(0), 400, 160), start);
    // The end is compared in stored units because it need not convert back exactly: y 45 of 160 is
    // stored as 2812, which gives pixel 44.
    QCOMPARE(unit->points().at(1), DrawLayer::toRelativePoint(end, 400, 160));
    QVERIFY(!unit->isFill());
}

void TestDrawUnits::fillPainting_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QColor>("inside");
    // The filling is white although the unit's own colour is red. The other rows expect the black
    // of the target to show through.
    QTest::newRow("filled rectangle") << int(DRAW_FILLED_RECT) << true << QColor(Qt::white);
    QTest::newRow("rectangle") << int(DRAW_RECT) << false << QColor(Qt::black);
    QTest::newRow("square") << int(DRAW_SQUARE) << false << QColor(Qt::black);
    QTest::newRow("ellipse") << int(DRAW_ELLIPSE) << false << QColor(Qt::black);
}

// The shape spans 10 to 60 on both axes of a 100 x 100 board, so one stored unit is a hundredth of
// a pixel and 35,35 is its centre, away from the outline. The pixel at 80,80 lies outside.
void TestDrawUnits::fillPainting()
{
    QFETCH(int, kind);
    QFETCH(bool, fill);
    QFETCH(QColor, inside);
    auto unit = makeUnit(kind);
    unit->begin(10, 10, 100, 100);
    unit->end(60, 60, 100, 100);
    QCOMPARE(unit->isFill(), fill);
    QImage image = blackImage(100, 100);
    unit->draw(&image, 0, 0, 100, 100);
    QCOMPARE(QColor(image.pixel(35, 35)), inside);
    QCOMPARE(QColor(image.pixel(80, 80)), QColor(Qt::black));
}

// The log names the class whose draw() check applies: an arrow reports as a line, a square as a
// rectangle and a circle as an ellipse. The texts must stay as they are for these rows to match.
void TestDrawUnits::invalidShapeLogsAndPaintsNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("line");
    QTest::newRow("line") << int(DRAW_LINE) << QStringLiteral("DrawLineUnit points are not valid, point count:1");
    QTest::newRow("arrow") << int(DRAW_ARROW) << QStringLiteral("DrawLineUnit points are not valid, point count:1");
    QTest::newRow("rectangle") << int(DRAW_RECT) << QStringLiteral("DrawRectUnit points are not valid, point count:1");
    QTest::newRow("square") << int(DRAW_SQUARE) << QStringLiteral("DrawRectUnit points are not valid, point count:1");
    QTest::newRow("ellipse") << int(DRAW_ELLIPSE)
                             << QStringLiteral("DrawEllipseUnit points are not valid, point count:1");
    QTest::newRow("circle") << int(DRAW_CIRCLE)
                            << QStringLiteral("DrawEllipseUnit points are not valid, point count:1");
}

void TestDrawUnits::invalidShapeLogsAndPaintsNothing()
{
    QFETCH(int, kind);
    QFETCH(QString, line);
    auto unit = makeUnit(kind);
    // begin() without end() leaves one point, which is the count the message carries. Drawing must
    // not change that count, as the last check shows.
    unit->begin(10, 10, 100, 100);
    QImage image = blackImage(100, 100);
    const QImage before = image;
    MessageCapture capture;
    unit->draw(&image, 0, 0, 100, 100);
    QVERIFY2(capture.hasMessage(QtCriticalMsg, line), qPrintable(capture.text()));
    QCOMPARE(image, before);
    QCOMPARE(unit->points().size(), 1);
}

void TestDrawUnits::textFillsItsLineSlots_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lineCount");
    QTest::newRow("one line") << QStringLiteral("a") << 1;
    QTest::newRow("two lines") << QStringLiteral("a\nb") << 2;
    QTest::newRow("empty middle line") << QStringLiteral("a\n\nb") << 3;
}

// The font size a text is drawn at is read from the line that draw() logs. It is scaled so that
// all the lines together fill the height of the rectangle.
void TestDrawUnits::textFillsItsLineSlots()
{
    QFETCH(QString, text);
    QFETCH(int, lineCount);
    const int boardWidth = 400;
    const int boardHeight = 300;
    TextUnit unit(Qt::blue, QStringLiteral("u1"), QStringLiteral("DejaVu Sans"));
    QCOMPARE(unit.fontWeight(), 75);
    QCOMPARE(unit.fontStyle(), 0);
    unit.setText(text);
    unit.setRelativeFontSize(30, boardHeight); // 1000
    QCOMPARE(unit.fontSize(), 1000);
    // QRect built from two points includes both corners, so this one is 161 wide and 121 high, not
    // 160 and 120. With the offset 10,20 its corner 40,30 is drawn at 50,50.
    unit.setRelativeRect(QRect(QPoint(40, 30), QPoint(200, 150)), boardWidth, boardHeight);

    QImage image(boardWidth + 20, boardHeight + 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    MessageCapture capture;
    unit.draw(&image, 10, 20, boardWidth, boardHeight);

    const QRegularExpression pattern(
        QStringLiteral(R"(^AbsoluteRect:\(\[x\](-?\d+), \[y\](-?\d+), \[w\](\d+), \[h\](\d+)\) fontSize:(\d+)$)"));
    QRegularExpressionMatch match;
    // Other info messages may come first, so the search goes on to the first line that fits.
    // Without one, match stays without a result and the check below prints the whole log.
    for (const QString &message : capture.messages(QtInfoMsg)) {
        match = pattern.match(message);
        if (match.hasMatch())
            break;
    }
    QVERIFY2(match.hasMatch(), qPrintable(capture.text()));
    QCOMPARE(match.captured(1).toInt(), 50);
    QCOMPARE(match.captured(2).toInt(), 50);
    const int rectHeight = match.captured(4).toInt();
    QCOMPARE(rectHeight, 121);

    // The base size is 30 px at this board; the lines, empty ones included, share the height.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setWeight(75);
    font.setPointSize(30);
    // The metrics are taken for the image itself, since its resolution decides how many pixels a
    // point size covers.
    const int lineSpacing = QFontMetrics(font, &image).lineSpacing();
    // Height over the natural height of the lines, times the base size. Were the spacing 35, two
    // lines would give 30 * 121 / 70 = 51.86, cut to 51.
    const int expected = int(30.0f * float(rectHeight) / (float(lineSpacing) * float(lineCount)));
    QCOMPARE(match.captured(5).toInt(), expected);
    // Something was written inside the rectangle.
    bool inked = false;
    for (int y = 50; y < 171 && !inked; ++y)
        for (int x = 50; x < 211 && !inked; ++x)
            inked = image.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(inked);
}

void TestDrawUnits::longTextIsPaintedInParts_data()
{
    QTest::addColumn<qreal>("ratio"); // the picture's pixel ratio
    QTest::newRow("pixel ratio 1") << 1.0;
    QTest::newRow("pixel ratio 2") << 2.0;
}

void TestDrawUnits::longTextIsPaintedInParts()
{
    QFETCH(qreal, ratio);
    // A line of the most characters a text holds, then two short ones: the long line in parts of a bounded
    // length, each short line a part of its own.
    TextUnit unit(Qt::blue, QStringLiteral("u1"), QStringLiteral("DejaVu Sans"));
    // The eight characters left over are the two line breaks and the two words END, so the text
    // comes out at exactly the maximum length.
    const QString longLine(TextUnit::kMaxChars - 8, QLatin1Char('w'));
    unit.setText(longLine + QStringLiteral("\nEND\nEND"));
    QCOMPARE(unit.text().size(), TextUnit::kMaxChars);
    // This is a division rounded up, plus one part for each short line. With parts of 100, a line
    // of 250 characters would give (250 + 99) / 100 = 3, so 5 in all.
    QCOMPARE(unit.paintParts(), (longLine.size() + TextUnit::kPartChars - 1) / TextUnit::kPartChars + 2);
    unit.setFontSize(1000);
    // 9000 of 10000 on a board 300 high is 270 pixels, so each of the three lines gets 90.
    unit.setRect(QRect(QPoint(0, 0), QPoint(10000, 9000)));

    // The picture has ratio times as many pixels on each axis while the board size passed to
    // drawPart() stays 400 x 300. Painting must follow the logical size, or the areas probed below
    // would be wrong at ratio 2.
    QImage image(QSize(400, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    for (int part = 0; part < unit.paintParts(); ++part)
        unit.drawPart(&image, 0, 0, 400, 300, part);
    // Each line in its third of the rectangle: the long one across the whole picture, the short ones at their
    // start only.
    auto inked = [&image, ratio](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // image.pixel() counts real pixels and the areas are logical: at ratio 2, x 340 is
                // read at 680.
                if (image.pixel(int(x * ratio), int(y * ratio)) != qRgb(255, 255, 255))
                    return true;
            }
        }
        return false;
    };
    QVERIFY(inked(QRect(340, 0, 59, 89)));
    QVERIFY(inked(QRect(0, 180, 100, 89)));
    // This area covers the right part of the second and third lines, where a short line stretched
    // like the long one would leave ink.
    QVERIFY(!inked(QRect(250, 90, 149, 179)));
}

void TestDrawUnits::textIsNeverTallerThanTheBoard()
{
    // Corners past 10000 are taken as pixels: a text from the wire may name a rectangle 65,535 pixels high and
    // the largest font size; its lines are still drawn no taller than the board.
    TextUnit unit(Qt::blue, QStringLiteral("u1"), QStringLiteral("DejaVu Sans"));
    unit.setText(QStringLiteral("Hi"));
    unit.setFontSize(TextUnit::kMaxFontSize);
    unit.setRect(QRect(QPoint(0, 0), QPoint(65535, 65535)));
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    MessageCapture capture;
    unit.draw(&image, 0, 0, 400, 300);
    const QRegularExpression pattern(QStringLiteral(R"(^AbsoluteRect:.* fontSize:(\d+)$)"));
    // Stays -1 if no line fits, which then fails the check below just like a size over the board's
    // 300 pixels.
    int size = -1;
    for (const QString &message : capture.messages(QtInfoMsg)) {
        const QRegularExpressionMatch match = pattern.match(message);
        if (match.hasMatch())
            size = match.captured(1).toInt();
    }
    QVERIFY2(size > 0 && size <= 300, qPrintable(capture.text()));
}

void TestDrawUnits::drawsWithOffset()
{
    // The page image lies at (30, 40) in the target; the units follow it.
    DrawLineUnit line(2, Qt::red, QStringLiteral("u1"));
    // appendPoint() takes stored units, not pixels. On a 100 x 100 page, 0,5000 to 10000,5000 is
    // the level line at y 50, drawn here from 30,90 to 130,90.
    line.appendPoint(QPoint(0, 5000));
    line.appendPoint(QPoint(10000, 5000));
    QImage image = blackImage(200, 200);
    line.draw(&image, 30, 40, 100, 100);
    QCOMPARE(QColor(image.pixel(80, 90)), QColor(Qt::red));
    // The line would cross this pixel if the offset were ignored.
    QCOMPARE(QColor(image.pixel(80, 50)), QColor(Qt::black));
}

void TestDrawUnits::boardKeepsUnitsAtTheirSize()
{
    // A class keeps thousands of units: each holds its points without spare room and shares its
    // owner's id with the member's other units.
    BoardUnits board;
    for (int n = 0; n < 3; ++n) {
        const QString owner = QString::number(7); // a fresh copy per unit, as each message brings
        auto *curve = new DrawCurveUnit(2, Qt::red, owner, false);
        curve->begin(0, 0, 1000, 1000);
        // begin() stored the first point and this adds 29 more. The last is 290,145 on a board of
        // 1000, so 2900,1450 in stored units.
        for (int i = 1; i < 30; ++i)
            curve->addPoint(i * 10, i * 5, 1000, 1000);
        QVERIFY(board.add(0, curve));
    }
    const QList<DrawLayer *> units = board.units(0);
    QCOMPARE(units.size(), 3);
    for (DrawLayer *layer : units) {
        const auto *curve = static_cast<DrawCurveUnit *>(layer);
        QCOMPARE(curve->points().size(), 30);
        // A growing QVector usually reserves more than it holds, so equal size and capacity means
        // that the spare room was given back.
        QCOMPARE(curve->points().capacity(), 30);
        QCOMPARE(curve->points().at(29), QPoint(2900, 1450));
        QCOMPARE(layer->ownerId(), QStringLiteral("7"));
        // Comparing the data pointers shows that the units share one string buffer; equal text
        // alone would also hold for separate copies.
        QCOMPARE(layer->ownerId().constData(), units.first()->ownerId().constData());
    }
}

void TestDrawUnits::serialsFollowTheUnitsFiled()
{
    // A unit is found by its serial while it is filed, never after, and never in another board's list.
    const auto curve = [](const QString &owner) {
        auto *unit = new DrawCurveUnit(2, Qt::red, owner, false);
        unit->begin(0, 0, 1000, 1000);
        unit->addPoint(10, 10, 1000, 1000);
        return unit;
    };
    BoardUnits board;
    BoardUnits other;
    // Even places belong to owner 7 and odd ones to owner 8, which the checks after the removals
    // rely on.
    for (int i = 0; i < 6; ++i)
        QVERIFY(board.add(0, curve(i % 2 ? QStringLiteral("8") : QStringLiteral("7"))));
    QVERIFY(other.add(0, curve(QStringLiteral("7"))));
    const QVector<quint64> serials = board.serials(0);
    QCOMPARE(serials.size(), 6);
    for (int i = 0; i < serials.size(); ++i) {
        // Zero is the answer for a unit that isn't filed on the board, as the foreign unit below
        // shows, so no filed unit may carry it.
        QVERIFY(serials.at(i) != 0);
        QCOMPARE(serials.count(serials.at(i)), 1);
        QCOMPARE(board.unit(serials.at(i)), board.units(0).at(i));
        QCOMPARE(board.serialOf(board.units(0).at(i)), serials.at(i));
    }
    QCOMPARE(board.serialOf(other.units(0).first()), quint64(0));

    QVERIFY(board.clearUserUnits(QStringLiteral("8"), 0));
    // The serials were copied before the removal, so the old places still apply: 0, 2 and 4 are
    // found, while 1, 3 and 5 give null.
    for (int i = 0; i < serials.size(); ++i)
        QCOMPARE(board.unit(serials.at(i)) != nullptr, i % 2 == 0);
    // Asked before the removal, this names what removeLastStroke() then takes away: the latest
    // unit left of owner 7, at place 4. The remaining two keep their serials and order.
    const QVector<quint64> last = board.lastStrokeSerials(QStringLiteral("7"), 0);
    QCOMPARE(last, QVector<quint64> {serials.at(4)});
    QVERIFY(board.removeLastStroke(QStringLiteral("7"), 0));
    QCOMPARE(board.unit(serials.at(4)), nullptr);
    QCOMPARE(board.serials(0), (QVector<quint64> {serials.at(0), serials.at(2)}));
    board.clear();
    QCOMPARE(board.unit(serials.at(0)), nullptr);
}

PELTO_QTEST_MAIN(TestDrawUnits)
#include "tst_drawunits.moc"
