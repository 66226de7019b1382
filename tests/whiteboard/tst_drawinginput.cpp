/*
 * Feeds synthetic mouse events and tool calls to a WidgetWhiteBoard and checks what it draws,
 * logs, repaints and sends. Before each test or data row, init() builds a fresh window, points the
 * message dispatcher at a capture list and hands the board a roster, an outbox and a material. A
 * test then chooses a tool, drives it with press, move and release, and compares the units on page
 * 0 with the envelopes takeSent() reads from that list. Widget positions include the page offset
 * while sent points are relative to the page image, so expected values go through rel().
 */
#include "core/BuiltinSettings.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "tests/support/BoardHearing.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/BoardPaintCache.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/StrokeAllowance.h"
#include "whiteboard/TextInputBox.h"
#include "whiteboard/TextUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextEdit>

#include <memory>

using namespace pelto::test;

namespace {

// The board is 1000 x 500; a 1600 x 1000 point page fits at 50 %: an 800 x 500 image 100 px from the left.
const QSizeF kPagePoints(1600, 1000);
// init() compares this and kImage with the board's own values, so a change of layout fails there
// and not in some test's coordinates. Subtracting it turns a widget position into an image point:
// (300, 200) becomes (200, 200).
const QPoint kOffset(100, 0);
const QSize kImage(800, 500);

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    // The held buttons follow Qt's rules for a real mouse: a release no longer counts the button
    // let go, while a move names no button of its own but still reports the held one, which tells
    // a drag from a hover.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(
        type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void press(QWidget *w, const QPoint &p, Qt::MouseButton b = Qt::LeftButton)
{
    sendMouse(w, QEvent::MouseButtonPress, p, b);
}
void move(QWidget *w, const QPoint &p)
{
    sendMouse(w, QEvent::MouseMove, p);
}
void release(QWidget *w, const QPoint &p, Qt::MouseButton b = Qt::LeftButton)
{
    sendMouse(w, QEvent::MouseButtonRelease, p, b);
}

QPoint rel(const QPoint &imagePoint)
{
    return DrawLayer::toRelativePoint(imagePoint, kImage.width(), kImage.height());
}

// A stroke of the given points back and forth in a band of the page, each move past the pen's threshold.
void drawStroke(QWidget *board, int band, int points)
{
    for (int i = 0; i < points; ++i) {
        // The path snakes: at i = 155 the pen is at column 155, and at i = 156 it drops 4 px in
        // that same column before going back. Neighbouring points are thus 5 px apart across or 4
        // px down, both enough to be recorded. A stroke of 1,500 points fills rows 0 to 9, a
        // height of 36 px, and stays inside its 45 px band.
        const int row = i / 156;
        const int column = row % 2 == 0 ? i % 156 : 155 - i % 156;
        const QPoint at = kOffset + QPoint(10 + column * 5, 5 + band * 45 + row * 4);
        if (i == 0)
            press(board, at);
        else if (i + 1 == points)
            release(board, at);
        else
            move(board, at);
    }
}

// The strokes on a board's page: units that join end to start make one (a stroke received as segments).
QList<QVector<QPoint>> strokesOn(const WidgetWhiteBoard *board, int page)
{
    QList<QVector<QPoint>> strokes;
    for (const DrawLayer *layer : board->board().pageUnits(page)) {
        const auto *unit = dynamic_cast<const DrawUnit *>(layer);
        if (!unit)
            continue;
        // The shared point at a joint is counted once, hence mid(1): units A B C and C D give A B
        // C D. Separate strokes must therefore not begin where the previous one ended; the bands
        // of drawStroke() keep them apart.
        if (!strokes.isEmpty() && !unit->points().isEmpty() && strokes.last().last() == unit->points().first())
            strokes.last() += unit->points().mid(1);
        else
            strokes.append(unit->points());
    }
    return strokes;
}

// Collects the areas the board is asked to repaint.
class PaintAreas : public QObject
{
public:
    QRegion region;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// QtTest runs init() before and cleanup() after each test function, and again for each row of its
// _data() function, so no board, unit or sent message carries over. The slots are found through
// the meta-object, which is why the .moc file is included at the end.
class TestDrawingInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void moveThreshold_data();
    void moveThreshold();
    void dragOffThePageStaysOnItsBorder();
    void pressOutsideThePageStartsNothing();
    void clickWithoutMoveSendsTwoPointCurve();
    void moveRepaintsOnlyTheNewSegment();
    void rightClickMidStrokeLeavesNoUnit();
    void toolChangesMidStrokeDropTheUnit_data();
    void toolChangesMidStrokeDropTheUnit();
    void textBoxWidthIsCappedAtThePageEdge_data();
    void textBoxWidthIsCappedAtThePageEdge();
    void textCommit_data();
    void textCommit();
    void penChoiceCommitsOpenText();
    void forbiddenDrawingBlocksPenAndText_data();
    void forbiddenDrawingBlocksPenAndText();
    void previewIgnoresEveryGesture();
    void longStrokeGoesOutInPartsEveryMemberTakes_data();
    void longStrokeGoesOutInPartsEveryMemberTakes();
    void ownStrokePastThePageBoundIsNotPlaced();
    void drawerKeepsToTheMembersRate_data();
    void drawerKeepsToTheMembersRate();

private:
    QList<QJsonObject> takeSent();
    void typeIntoBox(const QString &text);
    void forbidDrawing();

    QTemporaryDir m_tmp;
    std::unique_ptr<BoardWindow> m_window;
    WidgetWhiteBoard *m_board = nullptr;
    // The board is handed this object's address, so a change such as forbidDrawing() makes reaches
    // it without another call. The object lasts for all tests and init() fills it again.
    UserList m_roster;
    // The class's outbox the boards are handed, as the session hands its own.
    ClassOutbox m_outbox = classOutbox();
    std::shared_ptr<QStringList> m_sent;
};

void TestDrawingInput::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
}

void TestDrawingInput::init()
{
    useRole(m_tmp.path(), true, kOwnUid);
    m_sent = std::make_shared<QStringList>();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ChannelCapture>(m_sent));
    m_window = std::make_unique<BoardWindow>();
    m_board = m_window->openWith(
        [](QWidget *parent, std::unique_ptr<MaterialDoc> doc) {
            return new WidgetWhiteBoard(parent, false, std::move(doc));
        },
        3, kPagePoints);
    QVERIFY(m_board);
    QCOMPARE(m_board->pageImageSize(), kImage);
    QCOMPARE(m_board->pageOffset(), kOffset);
    fillRoster(m_roster);
    m_board->setUserList(&m_roster, kClassId);
    m_board->setOutbox(&m_outbox);
    m_board->setMaterialInfo(QStringLiteral("m7"), QString(), QString());
}

void TestDrawingInput::cleanup()
{
    m_window.reset();
    m_board = nullptr;
    Singleton<SendAndReceiveMsg>::destroy();
    setBuiltinSettingsFileForTesting(QString());
    // Some tests stop the shared clock; without this the ones after them would run on frozen time.
    TestServices::clock().followSystem();
}

// Hands over everything sent since the last call and empties the list, so a second call sees only
// newer messages. The relay in drawerKeepsToTheMembersRate() relies on that to pass each message
// on once.
QList<QJsonObject> TestDrawingInput::takeSent()
{
    QList<QJsonObject> envelopes;
    for (const QString &text : qAsConst(*m_sent))
        envelopes.append(envelopeOf(text));
    m_sent->clear();
    return envelopes;
}

// Replaces the whole text of the box at once instead of sending keys. A failed check returns only
// from this helper: the test is marked as failed but goes on to its next line.
void TestDrawingInput::typeIntoBox(const QString &text)
{
    QVERIFY(m_board->textBox());
    auto *edit = m_board->textBox()->findChild<QTextEdit *>(QStringLiteral("textEdit"));
    QVERIFY(edit);
    edit->setPlainText(text);
}

void TestDrawingInput::forbidDrawing()
{
    Utility::UserInfo own = m_roster.getCurrentUser();
    own.disabledFunctions |= 1;
    QVERIFY(m_roster.fillUserByUid(own));
}

void TestDrawingInput::moveThreshold_data()
{
    QTest::addColumn<QPoint>("step");
    QTest::addColumn<int>("points");
    // Each axis is measured alone: (3, 3) is about 4.2 px from the start and still adds nothing,
    // while (4, 0) does. The last row shows that one axis at 4 px is enough even when the other
    // stays below.
    QTest::newRow("3 px both ways") << QPoint(3, 3) << 1;
    QTest::newRow("3 px back both ways") << QPoint(-3, -3) << 1;
    QTest::newRow("4 px across") << QPoint(4, 0) << 2;
    QTest::newRow("4 px down") << QPoint(0, 4) << 2;
    QTest::newRow("4 px back, 3 up") << QPoint(-4, -3) << 2;
}

void TestDrawingInput::moveThreshold()
{
    QFETCH(QPoint, step);
    QFETCH(int, points);
    m_board->on_btnPen_clicked(true);
    const QPoint start(400, 250);
    press(m_board, start);
    QVERIFY(m_board->drawingUnit());
    move(m_board, start + step);
    QCOMPARE(m_board->drawingUnit()->points().size(), points);
}

void TestDrawingInput::dragOffThePageStaysOnItsBorder()
{
    m_board->on_btnPen_clicked(true);
    press(m_board, QPoint(400, 250));
    move(m_board, QPoint(20, 250)); // left of the page
    move(m_board, QPoint(20, 600)); // and below the board
    release(m_board, QPoint(20, 600));
    const QList<QJsonObject> sent = takeSent();
    QCOMPARE(sent.size(), 1);
    QVector<QPoint> points;
    for (const QJsonValue &v :
        sent.first().value(QLatin1String("data")).toObject().value(QLatin1String("ptArray")).toArray())
        points.append(StrokeCodec::unpackPoint(v.toInt()));
    // Image x is 20 - 100 = -80, held at 0, and y = 600 is held at 500. The release adds its point
    // without the move threshold, so the corner comes twice.
    const QVector<QPoint> expected {
        rel(QPoint(300, 250)), rel(QPoint(0, 250)), rel(QPoint(0, 500)), rel(QPoint(0, 500))};
    QCOMPARE(points, expected);
}

void TestDrawingInput::pressOutsideThePageStartsNothing()
{
    m_board->on_btnPen_clicked(true);
    press(m_board, QPoint(50, 250));
    QVERIFY(!m_board->drawingUnit());
    // The press is remembered as a held button although no unit starts, so the move into the page
    // must not begin a stroke halfway. The release then clears the held state.
    QVERIFY(m_board->isMousePressed());
    move(m_board, QPoint(400, 250));
    release(m_board, QPoint(400, 250));
    QVERIFY(m_board->board().pageUnits(0).isEmpty());
    QVERIFY(takeSent().isEmpty());
    QVERIFY(!m_board->isMousePressed());
}

void TestDrawingInput::clickWithoutMoveSendsTwoPointCurve()
{
    m_board->on_btnPen_clicked(true);
    press(m_board, QPoint(300, 200));
    release(m_board, QPoint(300, 200));
    QCOMPARE(m_board->board().pageUnits(0).size(), 1);
    const QList<QJsonObject> sent = takeSent();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QLatin1String("type")).toInt(), int(MessageType::WBDraw_New));
    const QJsonObject data = sent.first().value(QLatin1String("data")).toObject();
    QCOMPARE(data.value(QLatin1String("type")).toInt(), int(DRAW_CURVE));
    const QJsonArray points = data.value(QLatin1String("ptArray")).toArray();
    QCOMPARE(points.size(), 2);
    QCOMPARE(points.at(0), points.at(1));
    QCOMPARE(StrokeCodec::unpackPoint(points.at(0).toInt()), rel(QPoint(200, 200)));
}

void TestDrawingInput::longStrokeGoesOutInPartsEveryMemberTakes_data()
{
    QTest::addColumn<bool>("wholeStrokes"); // every member reads 305
    QTest::addColumn<int>("most"); // points a message may carry
    QTest::newRow("305, every member on the new protocol") << true << StrokeCodec::kMaxStrokePoints;
    QTest::newRow("300, a member on the old protocol") << false << StrokeCodec::kSegmentPoints;
}

void TestDrawingInput::longStrokeGoesOutInPartsEveryMemberTakes()
{
    QFETCH(bool, wholeStrokes);
    QFETCH(int, most);
    if (!wholeStrokes)
        m_roster.setImProtocolVersion(kOtherUid, 2);
    // 12,000 points back and forth over the page, each move past the pen's threshold, a hundred a second as a
    // hand draws them (the members' boards take no more from one member in a burst).
    TestServices::clock().stop();
    m_board->on_btnPen_clicked(true);
    QVector<QPoint> drawn;
    const int total = 12000;
    for (int i = 0; i < total; ++i) {
        // At 10 ms a point the stroke takes 120 s of test time, far below the limit of 2,000
        // points a second. It fills rows 0 to 76, the last at y = 10 + 76 * 4 = 314, inside the
        // 500 px image.
        TestServices::clock().advance(10);
        const int row = i / 156;
        const int column = row % 2 == 0 ? i % 156 : 155 - i % 156;
        const QPoint at = kOffset + QPoint(10 + column * 5, 10 + row * 4);
        if (i == 0)
            press(m_board, at);
        else if (i + 1 == total)
            release(m_board, at);
        else
            move(m_board, at);
        drawn.append(rel(at - kOffset));
    }

    // The parts join end to start and hold every point drawn, in order; none holds more than a member takes.
    QVector<QPoint> joined;
    const QList<QJsonObject> sent = takeSent();
    for (const QJsonObject &envelope : sent) {
        const QJsonObject data = envelope.value(QLatin1String("data")).toObject();
        const QJsonArray points = strokePoints(data, wholeStrokes);
        QCOMPARE(envelope.value(QLatin1String("type")).toInt(), wholeStrokes ? 305 : 300);
        QVERIFY(points.size() >= 2 && points.size() <= most);
        QVector<QPoint> part;
        for (const QJsonValue &point : points)
            part.append(StrokeCodec::unpackPoint(point.toInt()));
        // A part begins with the point the one before ended on. That point is checked and then
        // dropped, or joined would hold one point too many for each joint.
        if (!joined.isEmpty()) {
            QCOMPARE(part.first(), joined.last());
            part.removeFirst();
        }
        joined += part;
    }
    QCOMPARE(joined.size(), drawn.size());
    QCOMPARE(joined, drawn);
    // Three units here, as on every member's board; one undo takes them all.
    QCOMPARE(m_board->board().pageUnits(0).size(), 3);
    // Three parts with two shared joints carry 12,002 points, so this holds only while a type 305
    // message may take at least 4,001. For type 300 the number of messages is left open, though
    // the board still keeps three units.
    if (wholeStrokes)
        QCOMPARE(sent.size(), 3);
    m_board->board().undoOwn(0);
    QVERIFY(m_board->board().pageUnits(0).isEmpty());
}

void TestDrawingInput::ownStrokePastThePageBoundIsNotPlaced()
{
    // The own units on the page hold all but 10 of the points a member may have there.
    auto *most = new DrawCurveUnit(3, Qt::red, kOwnUid, false);
    for (int i = 0; i < StrokeAllowance::kPagePoints - 10; ++i)
        most->appendPoint(QPoint(i % 10000, 100));
    m_board->board().addUnit(0, most);
    m_board->on_btnPen_clicked(true);
    // A stroke of 12 points would make the members' boards drop it: it is neither placed nor sent.
    MessageCapture capture;
    press(m_board, QPoint(200, 100));
    // One press, ten moves and one release make 12 points, two more than there is room for.
    for (int i = 1; i < 11; ++i)
        move(m_board, QPoint(200 + 5 * i, 100));
    release(m_board, QPoint(260, 100));
    QCOMPARE(m_board->board().pageUnits(0).size(), 1);
    QVERIFY(takeSent().isEmpty());
    QVERIFY2(capture.contains(QStringLiteral("stroke not placed")), qPrintable(capture.text()));
    // One of 10 points still fits.
    press(m_board, QPoint(200, 200));
    // One press, eight moves and one release bring the page to exactly kPagePoints, so the bound
    // itself is still allowed.
    for (int i = 1; i < 9; ++i)
        move(m_board, QPoint(200 + 5 * i, 200));
    release(m_board, QPoint(250, 200));
    QCOMPARE(m_board->board().pageUnits(0).size(), 2);
    QCOMPARE(takeSent().size(), 1);
}

void TestDrawingInput::drawerKeepsToTheMembersRate_data()
{
    QTest::addColumn<bool>("wholeStrokes"); // every member reads 305
    QTest::newRow("305, every member on the new protocol") << true;
    QTest::newRow("300, a member on the old protocol") << false;
}

// Plays both ends of a class in one process: m_board draws, relay() turns what it sent into member
// messages, and a second board with its own roster, outbox and inbox receives them. With the clock
// stopped the reserve runs down by points alone, so the outcome does not depend on the machine's
// speed.
void TestDrawingInput::drawerKeepsToTheMembersRate()
{
    QFETCH(bool, wholeStrokes);
    if (!wholeStrokes)
        m_roster.setImProtocolVersion(kOtherUid, 2);
    TestServices::clock().stop();
    // Another member's board, which takes what this one sends from the dispatcher (as a member's message).
    BoardWindow peerWindow;
    WidgetWhiteBoard *peer = peerWindow.openWith(
        [](QWidget *parent, std::unique_ptr<MaterialDoc> doc) {
            return new WidgetWhiteBoard(parent, false, std::move(doc));
        },
        3, kPagePoints);
    QVERIFY(peer);
    UserList peerRoster;
    fillRoster(peerRoster, kThirdUid);
    const ClassOutbox peerOutbox = classOutbox(kThirdUid);
    peer->setUserList(&peerRoster, kClassId);
    peer->setOutbox(&peerOutbox);
    const std::unique_ptr<ClassInbox> peerInbox = classInbox();
    // Only this board is given an inbox. m_board has none here, so it does not take its own
    // relayed strokes a second time.
    peer->setInbox(peerInbox.get());
    const auto peerHearing = pelto::test::hearDrawing(*peerInbox, peer->board());
    auto relay = [this] {
        for (const QJsonObject &envelope : takeSent()) {
            SendAndReceiveMsg::instance()->receiveMsg(memberMessage(envelope.value(QLatin1String("type")).toInt(),
                kOtherUid, envelope.value(QLatin1String("data")).toObject()));
        }
    };

    // Strokes of 1,500 points drawn as fast as the events come: what the reserve holds goes on both boards, the
    // next one on neither; after a pause the member draws again.
    MessageCapture capture;
    m_board->on_btnPen_clicked(true);
    for (int band = 0; band < 7; ++band) {
        drawStroke(m_board, band, 1500);
        relay();
    }
    // With no time passing, six strokes use 9,000 points and the seventh would bring that to
    // 10,500, so the reserve must lie between 9,000 and 10,499. The seventh is refused whole, not
    // cut short.
    QCOMPARE(strokesOn(m_board, 0).size(), 6);
    QCOMPARE(capture.text().count(QStringLiteral("stroke not placed: more than 2000 points a second")), 1);
    // One second gives back up to 2,000 points, enough for a stroke of 1,500 whatever was left.
    TestServices::clock().advance(1000);
    drawStroke(m_board, 7, 1500);
    relay();
    QCOMPARE(strokesOn(m_board, 0).size(), 7);
    // strokesOn() joins segments, so the comparison holds for either message type. The check after
    // it shows that the peer's own limit never stepped in: the boards agree because the drawer
    // held back.
    QCOMPARE(strokesOn(peer, 0), strokesOn(m_board, 0));
    QVERIFY2(!capture.contains(QStringLiteral("drawing from s2 dropped")), qPrintable(capture.text()));

    // The drawer's undo takes the same stroke on both boards.
    m_board->board().undoOwn(0);
    relay();
    QCOMPARE(strokesOn(m_board, 0).size(), 6);
    QCOMPARE(strokesOn(peer, 0), strokesOn(m_board, 0));
}

void TestDrawingInput::moveRepaintsOnlyTheNewSegment()
{
    // A page full of strokes: a move still asks for only the new segment's neighbourhood. The page's picture is
    // made whole at once, so no slice of it still due on a slow machine is taken for the move's repaint.
    BoardPaintCache::setBudgetForTesting(BoardPaintCache::kUnlimitedBudget);
    // The guard runs even when a failed check leaves the function early, so the test budget cannot
    // leak into later tests.
    const auto budgetBack = qScopeGuard([] { BoardPaintCache::setBudgetForTesting(-1); });
    for (int i = 0; i < 300; ++i) {
        m_board->on_btnPen_clicked(true);
        press(m_board, QPoint(110 + i % 700, 10 + i % 400));
        move(m_board, QPoint(150 + i % 700, 60 + i % 400));
        release(m_board, QPoint(150 + i % 700, 60 + i % 400));
    }
    QCOMPARE(m_board->board().pageUnits(0).size(), 300);
    // Pending paints must be over before the filter goes in, or they would count as part of the
    // move's area.
    m_board->repaint();
    QApplication::processEvents();
    PaintAreas areas;
    m_board->installEventFilter(&areas);
    press(m_board, QPoint(500, 300));
    move(m_board, QPoint(510, 305));
    QTRY_VERIFY(!areas.region.isEmpty());
    const QRect painted = areas.region.boundingRect();
    // The segment measures 10 x 5 px; the 60 px limit leaves room for the pen's width around it.
    // The midpoint check below rules out a small repaint in the wrong place.
    QVERIFY2(painted.width() < 60 && painted.height() < 60,
        qPrintable(QStringLiteral("repainted %1x%2").arg(painted.width()).arg(painted.height())));
    QVERIFY(painted.contains(QPoint(505, 302)));
    m_board->removeEventFilter(&areas);
}

void TestDrawingInput::rightClickMidStrokeLeavesNoUnit()
{
    QSignalSpy penButton(SignalBrushMgr::instance(), &SignalBrushMgr::signal_setClickedPenBtn);
    m_board->on_btnPen_clicked(true);
    press(m_board, QPoint(300, 200));
    move(m_board, QPoint(350, 220));
    // Releasing the right button drops the stroke begun with the left one and puts the tool away.
    // The pen button learns of it through a single signal carrying false.
    release(m_board, QPoint(350, 220), Qt::RightButton);
    QVERIFY(!m_board->drawingUnit());
    QVERIFY(!m_board->isMousePressed());
    QCOMPARE(m_board->toolMode(), int(WidgetWhiteBoard::TOOL_NONE));
    QCOMPARE(penButton.size(), 1);
    QCOMPARE(penButton.first().at(0).toBool(), false);
    // The left button's late release and a new stroke find nothing of the old one.
    release(m_board, QPoint(360, 230));
    m_board->on_btnPen_clicked(true);
    press(m_board, QPoint(400, 300));
    release(m_board, QPoint(400, 300));
    QCOMPARE(m_board->board().pageUnits(0).size(), 1);
    const QList<QJsonObject> sent = takeSent();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QLatin1String("data")).toObject().value(QLatin1String("ptArray")).toArray().size(), 2);
}

void TestDrawingInput::toolChangesMidStrokeDropTheUnit_data()
{
    QTest::addColumn<QString>("exit");
    QTest::newRow("pen button unchecked") << QStringLiteral("pen off");
    QTest::newRow("no pen type") << QStringLiteral("type -1");
    QTest::newRow("text tool") << QStringLiteral("text");
    QTest::newRow("drawing turned off") << QStringLiteral("disabled");
    QTest::newRow("material changed") << QStringLiteral("reset");
}

void TestDrawingInput::toolChangesMidStrokeDropTheUnit()
{
    QFETCH(QString, exit);
    m_board->on_btnPen_clicked(true);
    press(m_board, QPoint(300, 200));
    move(m_board, QPoint(350, 220));
    QVERIFY(m_board->drawingUnit());
    // Each way out must drop the unit at once, while the button is still held, and not wait for
    // the release. That late release then meets a board with no stroke and must neither place nor
    // send one.
    if (exit == QLatin1String("pen off"))
        m_board->on_btnPen_clicked(false);
    else if (exit == QLatin1String("type -1"))
        m_board->slot_getPenType(DRAW_TYPE(-1));
    else if (exit == QLatin1String("text"))
        m_board->on_btnText_clicked();
    else if (exit == QLatin1String("disabled"))
        m_board->setPenEnabled(false);
    else
        m_board->resetPaintTool();
    QVERIFY(!m_board->drawingUnit());
    QVERIFY(!m_board->isMousePressed());
    release(m_board, QPoint(360, 230));
    QVERIFY(m_board->board().pageUnits(0).isEmpty());
    QVERIFY(takeSent().isEmpty());
}

void TestDrawingInput::textBoxWidthIsCappedAtThePageEdge_data()
{
    QTest::addColumn<int>("x");
    QTest::newRow("near the right edge") << 850;
    QTest::newRow("at the right edge") << 900;
    QTest::newRow("at the left edge") << 100;
}

void TestDrawingInput::textBoxWidthIsCappedAtThePageEdge()
{
    QFETCH(int, x);
    m_board->on_btnText_clicked();
    press(m_board, QPoint(x, 250));
    release(m_board, QPoint(x, 250));
    QVERIFY(m_board->isTextBoxOpen());
    QVERIFY(m_board->textBox());
    // The box sits 4 px left of the click and the cap allows for that, so its right edge can reach
    // the page's but not pass it: at x = 850 it starts at 846 and may be 54 wide, ending at 900.
    // At x = 900 only 4 px remain.
    QCOMPARE(m_board->textBox()->maximumWidth(), kImage.width() + kOffset.x() - x + 4);
    QCOMPARE(m_board->textBox()->x(), x - 4);
}

void TestDrawingInput::textCommit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");
    QTest::newRow("blanks only") << QStringLiteral("   \n  ") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("leading blanks") << QStringLiteral("  hello") << true;
    QTest::newRow("two lines") << QStringLiteral("one\n two ") << true;
}

void TestDrawingInput::textCommit()
{
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    m_board->on_btnText_clicked();
    press(m_board, QPoint(300, 200));
    release(m_board, QPoint(300, 200));
    typeIntoBox(typed);
    // The next click inside the page commits the box.
    press(m_board, QPoint(600, 400));
    release(m_board, QPoint(600, 400));
    QVERIFY(!m_board->isTextBoxOpen());
    QVERIFY(!m_board->textBox());
    const QList<QJsonObject> sent = takeSent();
    if (!kept) {
        QVERIFY(m_board->board().pageUnits(0).isEmpty());
        QVERIFY(sent.isEmpty());
        return;
    }
    QCOMPARE(m_board->board().pageUnits(0).size(), 1);
    auto *unit = dynamic_cast<TextUnit *>(m_board->board().pageUnits(0).first());
    QVERIFY(unit);
    // Nothing is trimmed: "  hello" is stored and sent with both leading blanks, although a text
    // of blanks alone is thrown away.
    QCOMPARE(unit->text(), typed);
    QCOMPARE(unit->ownerId(), kOwnUid);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QLatin1String("type")).toInt(), int(MessageType::WBText));
    QCOMPARE(sent.first().value(QLatin1String("sender")).toString(), kOwnUid);
    QCOMPARE(sent.first().value(QLatin1String("data")).toObject().value(QLatin1String("text")).toString(), typed);
}

void TestDrawingInput::penChoiceCommitsOpenText()
{
    QSignalSpy textButton(SignalBrushMgr::instance(), &SignalBrushMgr::signal_setClickedTextBtn);
    m_board->on_btnText_clicked();
    press(m_board, QPoint(300, 200));
    release(m_board, QPoint(300, 200));
    typeIntoBox(QStringLiteral("abc"));
    m_board->slot_getPenType(DRAW_LINE);
    QVERIFY(!m_board->textBox());
    QVERIFY(!m_board->isTextBoxOpen());
    QCOMPARE(m_board->board().pageUnits(0).size(), 1);
    QCOMPARE(takeSent().size(), 1);
    QCOMPARE(m_board->toolMode(), int(WidgetWhiteBoard::TOOL_PEN));
    QCOMPARE(m_board->penType(), int(DRAW_LINE));
    QCOMPARE(textButton.size(), 1);
    QCOMPARE(textButton.first().at(0).toBool(), false);
}

void TestDrawingInput::forbiddenDrawingBlocksPenAndText_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("pen stroke") << QStringLiteral("pen");
    QTest::newRow("opening a text box") << QStringLiteral("open box");
    QTest::newRow("a box open before") << QStringLiteral("open before");
}

// The right is taken away at three moments: after the pen is chosen, before a box is opened and
// while one is open. The board must therefore look it up when the gesture happens, not when the
// tool is picked.
void TestDrawingInput::forbiddenDrawingBlocksPenAndText()
{
    QFETCH(QString, gesture);
    if (gesture == QLatin1String("pen")) {
        m_board->on_btnPen_clicked(true);
        forbidDrawing();
        press(m_board, QPoint(300, 200));
        QVERIFY(!m_board->drawingUnit());
        move(m_board, QPoint(350, 250));
        release(m_board, QPoint(350, 250));
    } else if (gesture == QLatin1String("open box")) {
        forbidDrawing();
        m_board->on_btnText_clicked();
        press(m_board, QPoint(300, 200));
        release(m_board, QPoint(300, 200));
        QVERIFY(!m_board->textBox());
        QVERIFY(!m_board->isTextBoxOpen());
    } else {
        m_board->on_btnText_clicked();
        press(m_board, QPoint(300, 200));
        release(m_board, QPoint(300, 200));
        typeIntoBox(QStringLiteral("written before"));
        forbidDrawing();
        // The click still closes the box but its text is dropped. It was typed while drawing was
        // allowed, yet what counts is the moment of the commit.
        press(m_board, QPoint(600, 400));
        release(m_board, QPoint(600, 400));
        QVERIFY(!m_board->textBox());
    }
    QVERIFY(m_board->board().pageUnits(0).isEmpty());
    QVERIFY(takeSent().isEmpty());
}

void TestDrawingInput::previewIgnoresEveryGesture()
{
    m_board->setPreviewFlag(true);
    m_board->on_btnPen_clicked(true);
    // Choosing a tool may set a cursor, so the arrow is put back first; a different shape at the
    // end can then only come from the gestures.
    m_board->setCursor(Qt::ArrowCursor);
    m_board->mouseIn();
    m_board->mouseOut();
    press(m_board, QPoint(300, 200));
    move(m_board, QPoint(350, 250));
    release(m_board, QPoint(350, 250));
    QVERIFY(!m_board->drawingUnit());
    QCOMPARE(m_board->toolMode(), int(WidgetWhiteBoard::TOOL_PEN));
    // Outside preview this release would put the pen away, as in
    // rightClickMidStrokeLeavesNoUnit().
    release(m_board, QPoint(350, 250), Qt::RightButton);
    QCOMPARE(m_board->toolMode(), int(WidgetWhiteBoard::TOOL_PEN));
    QCOMPARE(m_board->cursor().shape(), Qt::ArrowCursor);
    m_board->on_btnText_clicked();
    m_board->setCursor(Qt::ArrowCursor);
    press(m_board, QPoint(300, 200));
    release(m_board, QPoint(300, 200));
    m_board->mouseIn();
    QVERIFY(!m_board->textBox());
    QCOMPARE(m_board->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(m_board->board().pageUnits(0).isEmpty());
    QVERIFY(takeSent().isEmpty());
}

PELTO_QTEST_MAIN(TestDrawingInput)
#include "tst_drawinginput.moc"
