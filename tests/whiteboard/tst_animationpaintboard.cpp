// The transparent board over H5 courseware: its paint area, which clicks reach the page below, drawing
// in area coordinates, the stroke and text signals, erase, undo and what it receives.
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/GlobalDataMgr.h"
#include "protocol/ErasureData.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "signal/MqttImSdk.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/AnimationPaintBoard.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/TextInputBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTextEdit>

#include <memory>

using namespace pelto::test;

namespace {

// 1000 x 800: a 1000 x 518 paint area 141 px from the top.
const QSize kBoard(1000, 800);
// Half of the rows the area leaves free, (800 - 518) / 2 = 141. A board position minus this offset
// is an area position: (10, 200) on the board is (10, 59) in the area.
const QPoint kOffset(0, 141);
const QSize kArea(1000, 518);
// Milliseconds, the longest a wait on the broker may take; each wait ends as soon as its condition
// holds.
const int kWait = 10000;

// The event goes straight to the given widget and is handled before the call returns, so no hit
// test takes place. Whether a click would reach the page below is therefore checked separately, in
// passThrough().
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    // As Qt reports it, a release no longer counts its button among the held ones, and a move
    // names no button of its own while the held ones stay set.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(
        type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The path needs at least one point. The release repeats the last one, so a board that takes every
// position gets one point more than the path has: 119 points in the path make a stroke of 120.
void drag(QWidget *board, const QVector<QPoint> &path, Qt::MouseButton releaseButton = Qt::LeftButton)
{
    sendMouse(board, QEvent::MouseButtonPress, path.first());
    for (int i = 1; i < path.size(); ++i)
        sendMouse(board, QEvent::MouseMove, path.at(i));
    sendMouse(board, QEvent::MouseButtonRelease, path.last(), releaseButton);
}

// A relative point of the paint area.
QPoint rel(const QPoint &areaPoint)
{
    // Uses the program's own conversion, so expected values are rounded the same way as the
    // board's.
    return DrawLayer::toRelativePoint(areaPoint, kArea.width(), kArea.height());
}

// A curve of the owner through relative points.
DrawCurveUnit *curve(const QString &owner, const QVector<QPoint> &points)
{
    // The unit is a raw pointer that the tests hand straight to addUnit() and do not delete
    // themselves.
    auto *unit = new DrawCurveUnit(3, Qt::red, owner, false);
    for (const QPoint &point : points)
        unit->appendPoint(point);
    return unit;
}

// One entry per unit in filing order, repeats included, so comparing with a list checks which
// units are left and also their order.
QStringList owners(const QList<DrawLayer *> &units)
{
    QStringList out;
    for (const DrawLayer *unit : units)
        out << unit->ownerId();
    return out;
}

// Only the sender is filled in, which is what the tests vary; the other fields keep their
// defaults.
ImMsgInfo from(const QString &uid)
{
    ImMsgInfo info;
    info.uid = uid;
    return info;
}

// Collects the areas the board is asked to repaint.
class PaintAreas : public QObject
{
public:
    // The union of all paint events since the filter was installed; nothing empties it in between.
    QRegion region;

protected:
    // Only watches: the base class's answer lets the event go on, so the board still paints.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Before each test and each data row init() makes a student's board; a test that needs the
// teacher's calls makeBoard() again or refills the roster. What the board sends passes through the
// outbox and the dispatcher to a ChannelCapture, which writes it into m_sent, while signal spies
// watch the board's own signals.
class TestAnimationPaintBoard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paintArea_data();
    void paintArea();
    void passThrough_data();
    void passThrough();
    void rightButtonEndsTheTool();
    void letterboxClickStartsNothing();
    void dragLeavingTheAreaStaysOnItsEdge();
    void strokeByProtocolVersion_data();
    void strokeByProtocolVersion();
    void moveRepaintsOnlyTheNewSegment();
    void textEmitsTypedText();
    void forbiddenDrawingBlocksPenAndText();
    void erase_data();
    void erase();
    void undoTakesBackSegmentedStroke();
    void undoReachesTheClassChannel();
    void receivedUndoAndErase_data();
    void receivedUndoAndErase();
    void receivedUnitsAndPageTurns();

private:
    void makeBoard(bool student);
    // The envelopes sent since the last call, in order; the list is emptied, so a second call
    // shows only what came later.
    QList<QJsonObject> takeSent();

    QTemporaryDir m_tmp;
    // Owns the page and the board as child widgets, so the two raw pointers below hold only until
    // this window is reset.
    std::unique_ptr<QWidget> m_window;
    QWidget *m_page = nullptr;
    AnimationPaintBoard *m_board = nullptr;
    // The board gets its address, so a change made after makeBoard(), such as a member's protocol
    // version, counts for the board already standing.
    UserList m_roster;
    // The class's outbox the boards are handed, as the session hands its own.
    ClassOutbox m_outbox = classOutbox();
    // Shared with the capture inside the dispatcher, which appends to it while the tests read it
    // here.
    std::shared_ptr<QStringList> m_sent;
};

void TestAnimationPaintBoard::initTestCase()
{
    // The signal spies store protocol structs as QVariant arguments, which needs their types
    // registered first.
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
}

void TestAnimationPaintBoard::init()
{
    // The capture has to be in place before the board exists, so that nothing the board sends goes
    // to the real transports.
    m_sent = std::make_shared<QStringList>();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ChannelCapture>(m_sent));
    makeBoard(true);
}

void TestAnimationPaintBoard::makeBoard(bool student)
{
    // The old board goes first, because it still points at the roster that is refilled below.
    m_window.reset();
    useRole(m_tmp.path(), student, student ? kOwnUid : kTeacherUid);
    fillRoster(m_roster, student ? kOwnUid : kTeacherUid);
    // The page sits under the board as the web view sits under it in the courseware view.
    m_window = std::make_unique<QWidget>();
    m_window->resize(kBoard);
    // Sibling widgets stack in the order they are made, so the board created next lies over the
    // page. passThrough() relies on this when it asks which of the two is found at a point.
    m_page = new QWidget(m_window.get());
    m_page->setObjectName(QStringLiteral("widgetPage"));
    m_page->setGeometry(QRect(QPoint(0, 0), kBoard));
    m_board = new AnimationPaintBoard(m_window.get());
    m_board->setGeometry(QRect(QPoint(0, 0), kBoard));
    m_board->setClassInfo(&m_roster, kClassId, QStringLiteral("m7"));
    m_board->setOutbox(&m_outbox);
    // The teacher's courseware view lets clicks through to the page whenever no tool is chosen.
    m_board->setClicksThroughWithoutTool(!student);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestAnimationPaintBoard::cleanup()
{
    // The board goes before the dispatcher its outbox sends through. Destroying the dispatcher
    // also drops the transports of this test, and the next init() sets its own.
    m_window.reset();
    m_board = nullptr;
    Singleton<SendAndReceiveMsg>::destroy();
    setBuiltinSettingsFileForTesting(QString());
}

QList<QJsonObject> TestAnimationPaintBoard::takeSent()
{
    QList<QJsonObject> envelopes;
    for (const QString &text : qAsConst(*m_sent))
        envelopes.append(envelopeOf(text));
    m_sent->clear();
    return envelopes;
}

// ---- geometry and pass-through --------------------------------------------------------------

void TestAnimationPaintBoard::paintArea_data()
{
    QTest::addColumn<QSize>("board");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QPoint>("offset");
    // The area keeps the ratio 193 : 100. At full height 800 it is 800 * 1.93 = 1544 wide, which
    // leaves 1930 - 1544 = 386, or 193 on each side.
    QTest::newRow("wide: bars left and right") << QSize(1930, 800) << QSize(1544, 800) << QPoint(193, 0);
    // At full width 1000 the height is 1000 / 1.93, cut to 518; the 282 rows left over are split
    // into 141 above and below.
    QTest::newRow("tall: bars above and below") << QSize(1000, 800) << QSize(1000, 518) << QPoint(0, 141);
    QTest::newRow("exactly the ratio") << QSize(193, 100) << QSize(193, 100) << QPoint(0, 0);
}

void TestAnimationPaintBoard::paintArea()
{
    QFETCH(QSize, board);
    QFETCH(QSize, area);
    QFETCH(QPoint, offset);
    m_board->resize(board);
    QCOMPARE(m_board->surfaceSize(), area);
    QCOMPARE(m_board->surfaceOffset(), offset);
}

// A chosen tool keeps clicks on the board for either role. Without one, the teacher's board lets
// them through whatever the hand control says, and a student's only under hand control.
void TestAnimationPaintBoard::passThrough_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("hand");
    QTest::addColumn<bool>("through");
    QTest::newRow("teacher, no tool") << false << "none" << false << true;
    QTest::newRow("teacher, no tool, hand control") << false << "none" << true << true;
    QTest::newRow("teacher, pen") << false << "pen" << true << false;
    QTest::newRow("teacher, text") << false << "text" << true << false;
    QTest::newRow("teacher, pen put down") << false << "pen off" << false << true;
    QTest::newRow("student, no tool") << true << "none" << false << false;
    QTest::newRow("student, no tool, hand control") << true << "none" << true << true;
    QTest::newRow("student, pen, hand control") << true << "pen" << true << false;
    QTest::newRow("student, text, hand control") << true << "text" << true << false;
    QTest::newRow("student, pen put down, hand control") << true << "pen off" << true << true;
    QTest::newRow("student, pen type -1, hand control") << true << "type -1" << true << true;
}

void TestAnimationPaintBoard::passThrough()
{
    QFETCH(bool, student);
    QFETCH(QString, tool);
    QFETCH(bool, hand);
    QFETCH(bool, through);
    makeBoard(student);
    // Even the teacher's board starts by taking the mouse, although makeBoard() has already called
    // setClicksThroughWithoutTool(true). The attribute is brought up to date by the
    // setHandControl() call below, also when it passes false: the row "teacher, no tool" makes no
    // other call.
    QVERIFY(!m_board->testAttribute(Qt::WA_TransparentForMouseEvents));
    m_board->setHandControl(hand);
    if (tool == QLatin1String("pen")) {
        m_board->slot_onBtnPenClicked(true);
    } else if (tool == QLatin1String("text")) {
        m_board->slot_onBtnTextClicked();
    } else if (tool == QLatin1String("pen off")) {
        m_board->slot_onBtnPenClicked(true);
        m_board->slot_onBtnPenClicked(false);
    } else if (tool == QLatin1String("type -1")) {
        // A pen type is chosen first, so that the -1 after it has a tool to take away; the result
        // must equal a pen put down.
        m_board->slot_getPenType(DRAW_LINE);
        m_board->slot_getPenType(DRAW_TYPE(-1));
    }
    QCOMPARE(m_board->testAttribute(Qt::WA_TransparentForMouseEvents), through);
    // A click lands on the page below exactly when the board lets it through.
    QWidget *target = m_window->childAt(QPoint(500, 400));
    QCOMPARE(target, through ? m_page : static_cast<QWidget *>(m_board));
}

void TestAnimationPaintBoard::rightButtonEndsTheTool()
{
    // The teacher's board is used because there the end of the tool shows at once in the mouse
    // attribute, without hand control.
    makeBoard(false);
    QSignalSpy penButton(SignalBrushMgr::instance(), &SignalBrushMgr::signal_setClickedPenBtn);
    m_board->slot_onBtnPenClicked(true);
    sendMouse(m_board, QEvent::MouseButtonPress, QPoint(300, 300));
    sendMouse(m_board, QEvent::MouseMove, QPoint(360, 330));
    // The stroke began with the left button, but the release names the right one. That drops the
    // unfinished stroke instead of filing it and puts the tool away.
    sendMouse(m_board, QEvent::MouseButtonRelease, QPoint(360, 330), Qt::RightButton);
    QCOMPARE(m_board->toolMode(), int(AnimationPaintBoard::TOOL_NONE));
    QVERIFY(!m_board->drawingUnit());
    QVERIFY(m_board->board().pageUnits(0).isEmpty());
    // The pen button is told exactly once, with false, so the toolbar can follow the board.
    QCOMPARE(penButton.count(), 1);
    QCOMPARE(penButton.first().first().toBool(), false);
    QVERIFY(m_board->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// ---- drawing --------------------------------------------------------------------------------

void TestAnimationPaintBoard::letterboxClickStartsNothing()
{
    QSignalSpy strokes(m_board, &AnimationPaintBoard::signal_sendNewDrawMsg);
    QSignalSpy segments(m_board, &AnimationPaintBoard::signal_sendDrawMsg);
    m_board->slot_onBtnPenClicked(true);
    // The press at y = 60 lies above the area, which starts at 141. The later points are inside
    // it, yet without a press in the area no stroke may begin.
    drag(m_board, {QPoint(500, 60), QPoint(540, 300), QPoint(600, 400)});
    QVERIFY(m_board->board().pageUnits(0).isEmpty());
    QCOMPARE(strokes.count() + segments.count(), 0);
    QVERIFY(!m_board->isMousePressed());
}

void TestAnimationPaintBoard::dragLeavingTheAreaStaysOnItsEdge()
{
    QSignalSpy strokes(m_board, &AnimationPaintBoard::signal_sendNewDrawMsg);
    m_board->slot_onBtnPenClicked(true);
    // Less the offset of 141, the points are (100, 159), (200, 559), (300, 649) and (1100, -41).
    // Each coordinate outside the area is pulled to the nearest edge, so the last becomes (1000,
    // 0).
    drag(m_board, {QPoint(100, 300), QPoint(200, 700), QPoint(300, 790), QPoint(1100, 100)});
    QCOMPARE(strokes.count(), 1);
    const auto entity = strokes.first().first().value<DrawUnitEntity>();
    QVector<QPoint> points;
    for (int packed : entity.ptArray)
        points << StrokeCodec::unpackPoint(packed);
    // Five points for a path of four: the release adds the last position once more.
    const QVector<QPoint> expected {rel(QPoint(100, 159)), rel(QPoint(200, 518)), rel(QPoint(300, 518)),
        rel(QPoint(1000, 0)), rel(QPoint(1000, 0))};
    QCOMPARE(points, expected);
    // The bottom edge, 518 of 518, is exactly the end of the relative scale.
    QCOMPARE(points.at(1).y(), 10000);
}

void TestAnimationPaintBoard::strokeByProtocolVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("entities");
    QTest::addColumn<int>("segments");
    // 120 points: segments of 50, each repeating the previous segment's last point.
    QTest::newRow("everyone reads 305") << 3 << 1 << 0;
    // The segments hold points 1 to 50, 50 to 99 and 99 to 120, that is 50, 50 and 22.
    QTest::newRow("a member on version 2") << 2 << 0 << 3;
}

void TestAnimationPaintBoard::strokeByProtocolVersion()
{
    QFETCH(int, version);
    QFETCH(int, entities);
    QFETCH(int, segments);
    // One member on the older version is enough to change the form for the whole class, since a
    // channel message reaches everybody.
    m_roster.setImProtocolVersion(kThirdUid, version);
    // The board counts pages from 0 and messages count from 1, so index 2 goes out as page 3.
    m_board->paintMask(2);
    QSignalSpy whole(m_board, &AnimationPaintBoard::signal_sendNewDrawMsg);
    QSignalSpy parts(m_board, &AnimationPaintBoard::signal_sendDrawMsg);
    m_board->slot_onBtnPenClicked(true);
    QVector<QPoint> path;
    // One press, 118 moves and the release give 120 points. x runs from 10 to 954 and y between
    // 200 and 210, so all stay inside the area, and no move repeats the position before it.
    for (int i = 0; i < 119; ++i)
        path << QPoint(10 + 8 * i, 200 + (i % 2) * 10);
    drag(m_board, path);
    QCOMPARE(whole.count(), entities);
    QCOMPARE(parts.count(), segments);
    // The drawer's own board files one whole stroke, however it was cut up for sending.
    QCOMPARE(m_board->board().pageUnits(2).size(), 1);
    if (entities) {
        const auto entity = whole.first().first().value<DrawUnitEntity>();
        QCOMPARE(entity.page, 3);
        QCOMPARE(entity.classid, kClassId);
        QCOMPARE(entity.mtlid, QStringLiteral("m7"));
        QCOMPARE(entity.ptArray.size(), 120);
        QCOMPARE(StrokeCodec::unpackPoint(entity.ptArray.first()), rel(QPoint(10, 59)));
    } else {
        int points = 0;
        for (const QVariantList &args : qAsConst(parts)) {
            const auto data = args.first().value<DrawUnitData>();
            QCOMPARE(data.atPage, 3);
            QCOMPARE(data.classid, kClassId);
            int page = -1;
            // The receiving side's conversion: the unit it returns is owned here, and the page
            // comes back as an index, 3 becoming 2.
            std::unique_ptr<DrawUnit> unit(BoardMessages::unitFromDrawData(kOwnUid, data, &page));
            QVERIFY(unit);
            QCOMPARE(page, 2);
            points += unit->points().size();
        }
        // The two points where segments join are counted twice.
        QCOMPARE(points, 120 + 2);
    }
    // The board sends each message itself, once, through the class's outbox.
    QCOMPARE(m_sent->size(), whole.size() + parts.size());
}

void TestAnimationPaintBoard::moveRepaintsOnlyTheNewSegment()
{
    // A page full of other strokes, spread from left to right, so that a repaint reaching beyond
    // the new segment would have plenty to redraw.
    for (int i = 0; i < 300; ++i)
        m_board->board().addUnit(0, curve(kOtherUid, {QPoint(100 + i * 30, 1000), QPoint(200 + i * 30, 9000)}));
    m_board->slot_onBtnPenClicked(true);
    // Paint requests still waiting from showing the window are handled now; otherwise they would
    // count as the move's repaint.
    QApplication::processEvents();
    PaintAreas areas;
    m_board->installEventFilter(&areas);
    sendMouse(m_board, QEvent::MouseButtonPress, QPoint(500, 300));
    sendMouse(m_board, QEvent::MouseMove, QPoint(510, 305));
    // The board asks for a repaint and gets its paint event only from the event loop, which this
    // check keeps running.
    QTRY_VERIFY(!areas.region.isEmpty());
    const QRect painted = areas.region.boundingRect();
    // The segment is 10 x 5 px; the bound of 60 leaves room for the pen's width and a margin, but
    // not for the whole board.
    QVERIFY2(painted.width() < 60 && painted.height() < 60,
        qPrintable(QStringLiteral("repainted %1x%2").arg(painted.width()).arg(painted.height())));
    QVERIFY(painted.contains(QPoint(505, 302)));
    m_board->removeEventFilter(&areas);
}

void TestAnimationPaintBoard::textEmitsTypedText()
{
    m_board->paintMask(1);
    QSignalSpy texts(m_board, &AnimationPaintBoard::signal_sendInputTextMsg);
    m_board->slot_onBtnTextClicked();
    // A click in the letterbox opens nothing.
    sendMouse(m_board, QEvent::MouseButtonPress, QPoint(400, 100));
    sendMouse(m_board, QEvent::MouseButtonRelease, QPoint(400, 100));
    QVERIFY(!m_board->textBox());
    sendMouse(m_board, QEvent::MouseButtonPress, QPoint(400, 300));
    sendMouse(m_board, QEvent::MouseButtonRelease, QPoint(400, 300));
    QVERIFY(m_board->textBox());
    QVERIFY(m_board->isTextBoxOpen());
    auto *edit = m_board->textBox()->findChild<QTextEdit *>(QStringLiteral("textEdit"));
    QVERIFY(edit);
    // The spaces at both ends must arrive unchanged: the text is sent as typed, not trimmed.
    const QString typed = QStringLiteral("  Hello, Mia  ");
    edit->setPlainText(typed);
    // Read while the box is still open, because the next click closes it.
    const QRect box = m_board->textBox()->editRect();
    // A click elsewhere in the area finishes the text: it closes the box, files the unit and sends
    // it, and opens no new box.
    sendMouse(m_board, QEvent::MouseButtonPress, QPoint(700, 400));
    sendMouse(m_board, QEvent::MouseButtonRelease, QPoint(700, 400));
    QVERIFY(!m_board->isTextBoxOpen());
    QCOMPARE(texts.count(), 1);
    const auto data = texts.first().first().value<WBTextData>();
    QCOMPARE(data.text, typed);
    QCOMPARE(data.page, 2);
    QCOMPARE(data.classid, kClassId);
    QCOMPARE(data.rect.size(), 2);
    // The first packed corner is the box's top left. The box lies in board coordinates, so the
    // offset comes off before the conversion.
    QCOMPARE(StrokeCodec::unpackPoint(data.rect.at(0)), rel(box.topLeft() - kOffset));
    QCOMPARE(m_board->board().pageUnits(1).size(), 1);
    // The board sends it itself, once, through the class's outbox.
    QCOMPARE(m_sent->size(), 1);
}

void TestAnimationPaintBoard::forbiddenDrawingBlocksPenAndText()
{
    Utility::UserInfo own = m_roster.getCurrentUser();
    // Sets the lowest bit and keeps the others. The change is made on a copy and takes effect only
    // once it is written back to the roster.
    own.disabledFunctions |= 1;
    QVERIFY(m_roster.fillUserByUid(own));
    QSignalSpy strokes(m_board, &AnimationPaintBoard::signal_sendNewDrawMsg);
    QSignalSpy texts(m_board, &AnimationPaintBoard::signal_sendInputTextMsg);
    m_board->slot_onBtnPenClicked(true);
    drag(m_board, {QPoint(100, 300), QPoint(200, 400)});
    m_board->slot_onBtnTextClicked();
    sendMouse(m_board, QEvent::MouseButtonPress, QPoint(400, 300));
    sendMouse(m_board, QEvent::MouseButtonRelease, QPoint(400, 300));
    QVERIFY(!m_board->textBox());
    QVERIFY(m_board->board().pageUnits(0).isEmpty());
    QCOMPARE(strokes.count() + texts.count(), 0);
}

// ---- erase and undo -------------------------------------------------------------------------

void TestAnimationPaintBoard::erase_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("teacher empties the page") << true << QStringList();
    QTest::newRow("student removes only theirs") << false << QStringList {kTeacherUid, kOtherUid};
}

// Both rows use the student's board from init(); only the roster's current user differs. So it is
// the roster, read when erase() runs, that decides how much may go.
void TestAnimationPaintBoard::erase()
{
    QFETCH(bool, teacher);
    QFETCH(QStringList, left);
    // The board's own user is the class's teacher, or a student.
    fillRoster(m_roster, teacher ? kTeacherUid : kOwnUid);
    m_board->board().addUnit(0, curve(kTeacherUid, {QPoint(100, 100), QPoint(200, 200)}));
    m_board->board().addUnit(0, curve(kOwnUid, {QPoint(300, 300), QPoint(400, 400)}));
    m_board->board().addUnit(0, curve(kOtherUid, {QPoint(500, 500), QPoint(600, 600)}));
    // An own unit on another page, which must survive in both rows: erase() touches only the page
    // shown, here index 0.
    m_board->board().addUnit(1, curve(kOwnUid, {QPoint(700, 700), QPoint(800, 800)}));
    m_board->erase();
    QCOMPARE(owners(m_board->board().pageUnits(0)), left);
    QCOMPARE(owners(m_board->board().pageUnits(1)), QStringList {kOwnUid});
}

void TestAnimationPaintBoard::undoTakesBackSegmentedStroke()
{
    // An older own stroke, another member's stroke ending where the next own one starts, then one own
    // stroke in three segments joined end to start.
    m_board->paintMask(1);
    m_board->board().addUnit(1, curve(kOwnUid, {QPoint(10, 10), QPoint(20, 20)}));
    m_board->board().addUnit(1, curve(kOtherUid, {QPoint(20, 20), QPoint(100, 100)}));
    m_board->board().addUnit(1, curve(kOwnUid, {QPoint(100, 100), QPoint(200, 200)}));
    m_board->board().addUnit(1, curve(kOwnUid, {QPoint(200, 200), QPoint(300, 300)}));
    m_board->board().addUnit(1, curve(kOwnUid, {QPoint(300, 300), QPoint(400, 400)}));
    // The last own unit starts at (300, 300), where the one before ends, and that one starts at
    // (200, 200), where the next ends, so all three go as one stroke. At (100, 100) only another
    // member's unit ends, and the older own stroke ends at (20, 20), so both stay.
    m_board->undo(1);
    QCOMPARE(owners(m_board->board().pageUnits(1)), (QStringList {kOwnUid, kOtherUid}));
    QCOMPARE(static_cast<DrawUnit *>(m_board->board().pageUnits(1).first())->points().last(), QPoint(20, 20));

    const QList<QJsonObject> sent = takeSent();
    // Three units went, but the class is told once.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QLatin1String("type")).toInt(), 306);
    QCOMPARE(sent.first().value(QLatin1String("sender")).toString(), kOwnUid);
    const QJsonObject data = sent.first().value(QLatin1String("data")).toObject();
    QCOMPARE(data.value(QLatin1String("toPage")).toInt(), 2);
    QCOMPARE(data.value(QLatin1String("classid")).toString(), kClassId);

    // Without a roster nothing is taken back and nothing is sent.
    m_board->setClassInfo(nullptr, kClassId, QStringLiteral("m7"));
    // The page keeps its two units, although one of them is the user's own and could be taken back
    // with a roster.
    m_board->undo(1);
    QCOMPARE(m_board->board().pageUnits(1).size(), 2);
    QVERIFY(takeSent().isEmpty());
}

void TestAnimationPaintBoard::undoReachesTheClassChannel()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const QString topic = QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
    // Replaces the capture from init() with one that also passes channel messages on to MQTT, so
    // the undo really travels through the broker.
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ChannelCapture>(m_sent, true));
    GlobalDataMgr::instance()->setMqttAddrList({broker.uri()});
    GlobalDataMgr::instance()->initMqttAddr();
    MqttImSdk *mqtt = MqttImSdk::instance();
    mqtt->init(kOwnUid);
    // The spy exists before login() is called, so a quick answer cannot be missed.
    QSignalSpy loggedIn(mqtt, &MqttImSdk::signal_loginSuccess);
    mqtt->login(kClassId, kOwnUid, QStringLiteral("cookie"));
    QVERIFY(loggedIn.wait(kWait));
    // Listening before the join, the peer sees the join's announcement (111) pass before the undo.
    MqttTestPeer peer(QStringLiteral("member"));
    QVERIFY2(peer.connectTo(broker.uri()), qPrintable(peer.errorString()));
    QVERIFY2(peer.subscribe(topic), qPrintable(peer.errorString()));
    QSignalSpy joined(mqtt, &MqttImSdk::signal_joinChannelSuccess);
    mqtt->joinChannel(kClassId, kOwnUid);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(topic).size(), 1, kWait);
    // The join's announcement is cleared away, so the single message awaited below can only be a
    // later one.
    peer.clear();

    m_board->paintMask(3);
    m_board->board().addUnit(3, curve(kOwnUid, {QPoint(100, 100), QPoint(200, 200)}));
    m_board->undo(3);
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(topic).size(), 1, kWait);
    const QJsonObject envelope = envelopeOf(QString::fromUtf8(peer.messagesOn(topic).first().payload));
    QCOMPARE(envelope.value(QLatin1String("type")).toInt(), 306);
    QCOMPARE(envelope.value(QLatin1String("sender")).toString(), kOwnUid);
    // Index 3 on the board is page 4 in the message.
    QCOMPARE(envelope.value(QLatin1String("data")).toObject().value(QLatin1String("toPage")).toInt(), 4);
    QVERIFY(m_board->board().pageUnits(3).isEmpty());

    peer.disconnectFrom();
    // cleanup() destroys only the dispatcher, so the MQTT client and the address data this test
    // set up are taken down here.
    mqtt->destroyClient();
    Singleton<MqttImSdk>::destroy();
    Singleton<GlobalDataMgr>::destroy();
    ConfigFile::setValue(ConfigKeys::kMqttAddr, QString());
}

void TestAnimationPaintBoard::receivedUndoAndErase_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QStringList>("left");
    const QStringList all {kOwnUid, kTeacherUid, kOtherUid, kTeacherUid};
    // An undo takes only the sender's last unit on the page: of the teacher's two, the one filed
    // last.
    QTest::newRow("306 from the teacher") << "306" << kTeacherUid << QStringList {kOwnUid, kTeacherUid, kOtherUid};
    QTest::newRow("306 from a student") << "306" << kOtherUid << QStringList {kOwnUid, kTeacherUid, kTeacherUid};
    QTest::newRow("306 from one with nothing") << "306" << kQuietUid << all;
    QTest::newRow("303 from the teacher") << "303" << kTeacherUid << QStringList();
    // This sender holds one unit on the page, so an erase leaves the same as an undo does.
    QTest::newRow("303 from a student") << "303" << kOtherUid << QStringList {kOwnUid, kTeacherUid, kTeacherUid};
    // A sender who is not in the roster changes nothing, not even with an erase.
    QTest::newRow("303 from an unknown sender") << "303" << QStringLiteral("x9") << all;
}

void TestAnimationPaintBoard::receivedUndoAndErase()
{
    QFETCH(QString, message);
    QFETCH(QString, sender);
    QFETCH(QStringList, left);
    // The teacher's two units do not touch, one ending at (4, 4) and the other starting at (7, 7),
    // so an undo must not take them as one stroke.
    m_board->board().addUnit(0, curve(kOwnUid, {QPoint(1, 1), QPoint(2, 2)}));
    m_board->board().addUnit(0, curve(kTeacherUid, {QPoint(3, 3), QPoint(4, 4)}));
    m_board->board().addUnit(0, curve(kOtherUid, {QPoint(5, 5), QPoint(6, 6)}));
    m_board->board().addUnit(0, curve(kTeacherUid, {QPoint(7, 7), QPoint(8, 8)}));
    // The sender also owns a unit on the second page; a message applied to the wrong page would
    // show in the count at the end.
    m_board->board().addUnit(1, curve(sender, {QPoint(9, 9), QPoint(10, 10)}));
    // Both messages say page 1, which is index 0 here, and neither names particular units, so the
    // board goes by the sender and the page alone.
    if (message == QLatin1String("306"))
        m_board->board().takeUndo(from(sender), UndoDrawData {kClassId, 1});
    else
        m_board->board().takeErasure(from(sender), ErasureData {kClassId, QStringLiteral("m7"), 1, {}});
    QCOMPARE(owners(m_board->board().pageUnits(0)), left);
    QCOMPARE(m_board->board().pageUnits(1).size(), 1);
}

void TestAnimationPaintBoard::receivedUnitsAndPageTurns()
{
    // Another member's 305 on page 2 and 304 on page 1, rebuilt against this board's area.
    DrawUnitEntity entity;
    entity.classid = kClassId;
    entity.mtlid = QStringLiteral("m7");
    entity.page = 2;
    entity.type = 1;
    entity.color = 0xff0000ff;
    entity.size = 3;
    entity.ptArray = {StrokeCodec::packPoint(QPoint(1000, 1000)), StrokeCodec::packPoint(QPoint(5000, 5000))};
    m_board->board().takeNewDrawMsg(from(kOtherUid), entity);
    // Page 2 of the message is filed at index 1, under the sender's uid.
    QCOMPARE(owners(m_board->board().pageUnits(1)), QStringList {kOtherUid});
    WBTextData text;
    text.classid = kClassId;
    text.page = 1;
    text.color = 0xff0000ff;
    text.rect = {StrokeCodec::packPoint(QPoint(1000, 1000)), StrokeCodec::packPoint(QPoint(3000, 2000))};
    text.fontSize = 400;
    text.text = QStringLiteral("Hi");
    m_board->board().takeTextMsg(from(kTeacherUid), text);
    QCOMPARE(owners(m_board->board().pageUnits(0)), QStringList {kTeacherUid});

    // Only the teacher turns the board's page.
    m_board->slot_receiveTurnToPageMsg(from(kOtherUid), TurnToPageData {kClassId, QStringLiteral("m7"), 0, 2});
    // The student's message names page 2, and the board stays at index 0; the same message from
    // the teacher then moves it.
    QCOMPARE(m_board->currentPage(), 0);
    m_board->slot_receiveTurnToPageMsg(from(kTeacherUid), TurnToPageData {kClassId, QStringLiteral("m7"), 0, 2});
    QCOMPARE(m_board->currentPage(), 1);
}

// The test class is declared in this source file, so the code moc generates for its slots has to
// be included here at the end.
PELTO_QTEST_MAIN(TestAnimationPaintBoard)
#include "tst_animationpaintboard.moc"
