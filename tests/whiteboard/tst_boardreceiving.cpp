#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/GlobalDataMgr.h"
#include "core/LogSummary.h"
#include "protocol/MessageTypes.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "signal/MqttImSdk.h"
#include "tests/support/BoardHearing.h"
#include "tests/support/FakePdfEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardPaintCache.h"
#include "whiteboard/DrawArrowLineUnit.h"
#include "whiteboard/DrawCircleUnit.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawEllipseUnit.h"
#include "whiteboard/DrawLineUnit.h"
#include "whiteboard/DrawRectUnit.h"
#include "whiteboard/DrawSquareUnit.h"
#include "whiteboard/StrokeAllowance.h"
#include "whiteboard/TextUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "whiteboard/WidgetWhiteBoardStudent.h"
#include "whiteboard/studentclasscancelprompt.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QUuid>

#include <limits>
#include <memory>

using namespace pelto::test;

namespace {

const QString kOtherClass = QStringLiteral("990000");
const QString kStranger = QStringLiteral("9999");
// Paho's asynchronous client sometimes stalls for about a second; never assert a latency.
const int kWait = 10000;

int packed(int x, int y)
{
    return StrokeCodec::packPoint(QPoint(x, y));
}

QJsonObject segment(
    const QString &classId, int atPage, int elementPage, int type, int isFill, const QVector<int> &points)
{
    DrawObjectDetail detail;
    detail.version = 1;
    detail.element = DrawObjectElement {elementPage, type, 3, 4278190335.0, points, isFill};
    return DrawUnitData {type, atPage, classId, QStringLiteral("m7"), detail.toJsonString()}.toJson();
}

QJsonObject whole(
    const QString &classId, int type, int isFill, const QVector<int> &points, double colour = 4278190335.0)
{
    return DrawUnitEntity {classId, QStringLiteral("m7"), 1, 3, colour, type, points, isFill}.toJson();
}

QJsonObject text(const QString &classId, const QVector<int> &rect, int fontSize = 380)
{
    return WBTextData {classId, 1, 4281353205.0, rect, QStringLiteral("DejaVu Sans"), fontSize, QStringLiteral("Hi")}
        .toJson();
}

QJsonObject erase(const QString &classId)
{
    return ErasureData {classId, QStringLiteral("m7"), 1, {}}.toJson();
}

QJsonObject undo(const QString &classId)
{
    return UndoDrawData {classId, 1}.toJson();
}

// "<owner> <kind>[ filled]" of a unit on a page.
QString describe(const DrawLayer *layer)
{
    if (dynamic_cast<const TextUnit *>(layer))
        return layer->ownerId() + QStringLiteral(" text");
    const auto *unit = dynamic_cast<const DrawUnit *>(layer);
    static const QStringList kinds {"none", "curve", "line", "rect", "square", "ellipse", "circle", "arrow"};
    const QString kind
        = unit->type() >= 0 && unit->type() < kinds.size() ? kinds.at(unit->type()) : QStringLiteral("?");
    return layer->ownerId() + QLatin1Char(' ') + kind + (unit->isFill() ? QStringLiteral(" filled") : QString());
}

// A line that counts how often it is painted.
class CountingLine : public DrawLineUnit
{
public:
    explicit CountingLine(int y)
        : DrawLineUnit(2, Qt::black, QStringLiteral("9001"))
    {
        appendPoint(QPoint(1000, y));
        appendPoint(QPoint(2000, y));
    }
    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override
    {
        ++paints;
        DrawLineUnit::draw(target, offsetX, offsetY, width, height);
    }
    int paints = 0;
};

// A line that takes a while to paint.
class SlowLine : public CountingLine
{
public:
    using CountingLine::CountingLine;
    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override
    {
        QThread::msleep(5);
        CountingLine::draw(target, offsetX, offsetY, width, height);
    }
};

// A message's data naming the unit's author, as the class's teacher passes a member's unit on.
QJsonObject authored(QJsonObject data, const QString &author)
{
    data.insert(QStringLiteral("author"), author);
    return data;
}

// A curve of the given number of points, each on the page.
QVector<int> curvePoints(int count, int row)
{
    QVector<int> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i)
        points.append(packed((i * 7) % 10000, (row * 131 + i / 1000) % 10000));
    return points;
}

DrawLayer *line(const QString &owner, int y)
{
    auto *unit = new DrawLineUnit(2, Qt::black, owner);
    unit->appendPoint(QPoint(1000, y));
    unit->appendPoint(QPoint(2000, y));
    return unit;
}

} // namespace

class TestBoardReceiving : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void receive_data();
    void receive();
    void pointsAndColours();
    void burstRepaintsOnlyTheNewSegments();
    void bigStrokeFloodIsBounded();
    void classTeacherTakenAtTheBrokersPace_data();
    void classTeacherTakenAtTheBrokersPace();
    void heavyPageIsPaintedInSlices();
    void classCancel_data();
    void classCancel();
    void classCancelCheckedByTheBoard_data();
    void classCancelCheckedByTheBoard();
    void cancelPromptsGoAfterTheirTime();
    void pageTurnBurstRendersOnce();
    void liveBroker();
    void textIsCutToWhatATextHolds_data();
    void textIsCutToWhatATextHolds();
    void textsCountTheirCharacters();
    void floodWritesBoundedLines_data();
    void floodWritesBoundedLines();
    void authorTakenOnlyFromTheTeacher_data();
    void authorTakenOnlyFromTheTeacher();
    void passedOnUnitsGoBeforeLiveOnes();
    void undoAndEraseActAlikeAfterACatchUp();
    void pageOfSeveralFullSharesIsTakenWhole();

private:
    void deliver(int type, const QString &sender, const QJsonObject &data);
    QStringList unitsOn(int page) const;
    QList<studentclasscancelprompt *> prompts() const;

    QTemporaryDir m_tmp;
    std::unique_ptr<BoardWindow> m_window;
    WidgetWhiteBoard *m_board = nullptr;
    UserList m_roster;
    // The class's outbox the boards are handed, as the session hands its own.
    ClassOutbox m_outbox = classOutbox();
    // And the inbox it hears the class through.
    std::unique_ptr<ClassInbox> m_inbox = classInbox();
    // The board hearing the inbox, as the class's boards hand the board shown the class's drawing messages.
    std::unique_ptr<QObject> m_hearing;
};

void TestBoardReceiving::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
}

void TestBoardReceiving::init()
{
    // A paint holds every unit of the page, however slow the machine: the tests count paints and read pixels.
    BoardPaintCache::setBudgetForTesting(BoardPaintCache::kUnlimitedBudget);
    useRole(m_tmp.path(), true, kOwnUid);
    SendAndReceiveMsg::instance()->setTransportsForTesting(
        std::make_unique<ChannelCapture>(std::make_shared<QStringList>()));
    m_window = std::make_unique<BoardWindow>();
    m_board = m_window->open();
    QVERIFY(m_board);
    fillRoster(m_roster);
    m_board->setUserList(&m_roster, kClassId);
    m_board->setOutbox(&m_outbox);
    m_board->setInbox(m_inbox.get());
    m_hearing = pelto::test::hearDrawing(*m_inbox, m_board->board());
    // The class window connects the page turn.
    connect(m_inbox.get(), &ClassInbox::turnToPageReceived, m_board, &WidgetWhiteBoard::slot_receiveTurnToPageMsg);
}

void TestBoardReceiving::cleanup()
{
    for (studentclasscancelprompt *prompt : prompts())
        delete prompt;
    m_window.reset();
    m_board = nullptr;
    Singleton<SendAndReceiveMsg>::destroy();
    setBuiltinSettingsFileForTesting(QString());
    TestServices::clock().followSystem();
}

void TestBoardReceiving::deliver(int type, const QString &sender, const QJsonObject &data)
{
    SendAndReceiveMsg::instance()->receiveMsg(memberMessage(type, sender, data));
}

QStringList TestBoardReceiving::unitsOn(int page) const
{
    if (!m_board->board().hasPageEntry(page))
        return {QStringLiteral("<no entry>")};
    QStringList units;
    for (const DrawLayer *unit : m_board->board().pageUnits(page))
        units.append(describe(unit));
    return units;
}

QList<studentclasscancelprompt *> TestBoardReceiving::prompts() const
{
    QList<studentclasscancelprompt *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *prompt = qobject_cast<studentclasscancelprompt *>(widget))
            found.append(prompt);
    }
    return found;
}

void TestBoardReceiving::receive_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<int>("page"); // the page looked at afterwards, 0-based
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<int>("currentPage");
    QTest::addColumn<QString>("log"); // a line part the message leaves, if any

    // Page 0 starts with a line of each of t1, s2 and s3.
    const QStringList base {"9001 line", "1002 line", "1003 line"};
    auto with = [&base](const QString &unit) { return QStringList(base) << unit; };
    const QVector<int> two {packed(1000, 1000), packed(2000, 2000)};
    const QVector<int> five {
        packed(1000, 1000), packed(3000, 1000), packed(3000, 3000), packed(1000, 3000), packed(1000, 1000)};
    const QVector<int> rect {packed(1000, 2000), packed(4000, 5000)};
    const QString s2 = kOtherUid;
    const QString none;

    QTest::newRow("300 filed by its element's page") << s2 << 300 << segment(kClassId, 2, 3, 1, 0, two) << 2
                                                     << QStringList {"1002 curve"} << 0 << "pageNum:2 uid:1002";
    QTest::newRow("300 filled segment") << s2 << 300 << segment(kClassId, 1, 1, 1, 1, five) << 0
                                        << with("1002 curve filled") << 0 << none;
    QVector<int> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen.append(packed(1000 + (i % 2) * 3000, 1000 + i * 100));
    QTest::newRow("300 filled outline of more than a rectangle's points")
        << s2 << 300 << segment(kClassId, 1, 1, 1, 1, seventeen) << 0 << with("1002 curve") << 0 << none;
    QTest::newRow("300 of another element type")
        << s2 << 300 << segment(kClassId, 1, 1, 2, 0, two) << 0 << base << 0 << "element type 2";
    QTest::newRow("300 with one point") << s2 << 300 << segment(kClassId, 1, 1, 1, 0, {packed(5, 5)}) << 0 << base << 0
                                        << "cannot be painted";
    QJsonObject broken = segment(kClassId, 1, 1, 1, 0, two);
    broken.insert(QStringLiteral("objectdetail"), QStringLiteral("{\"element\":"));
    QTest::newRow("300 unparsable objectdetail") << s2 << 300 << broken << 0 << base << 0 << "is not JSON";
    QTest::newRow("300 of another class") << s2 << 300 << segment(kOtherClass, 1, 1, 1, 0, two) << 0 << base << 0
                                          << "接到不是当前课堂画笔消息，msgClassID:990000, currentClassID:880021";
    QTest::newRow("300 from a non-member")
        << kStranger << 300 << segment(kClassId, 1, 1, 1, 0, two) << 0 << base << 0 << "not a member of the class";

    // A curve marked filled is the outline of a filled rectangle (a 300's, passed on whole): it stays filled.
    QTest::newRow("305 curve") << s2 << 305 << whole(kClassId, 1, 1, two) << 0 << with("1002 curve filled") << 0
                               << "pageNum:1 uid:1002 classId:880021";
    QTest::newRow("305 line") << s2 << 305 << whole(kClassId, 2, 0, two) << 0 << with("1002 line") << 0 << none;
    QTest::newRow("305 rectangle") << s2 << 305 << whole(kClassId, 3, 0, two) << 0 << with("1002 rect") << 0 << none;
    QTest::newRow("305 filled rectangle")
        << s2 << 305 << whole(kClassId, 3, 1, two) << 0 << with("1002 rect filled") << 0 << none;
    QTest::newRow("305 type 8 filled") << s2 << 305 << whole(kClassId, 8, 1, two) << 0 << with("1002 rect filled") << 0
                                       << none;
    QTest::newRow("305 type 8 unfilled") << s2 << 305 << whole(kClassId, 8, 0, two) << 0 << with("1002 rect") << 0
                                         << none;
    QTest::newRow("305 square") << s2 << 305 << whole(kClassId, 4, 0, two) << 0 << with("1002 square") << 0 << none;
    QTest::newRow("305 ellipse") << s2 << 305 << whole(kClassId, 5, 0, two) << 0 << with("1002 ellipse") << 0 << none;
    QTest::newRow("305 circle") << s2 << 305 << whole(kClassId, 6, 0, two) << 0 << with("1002 circle") << 0 << none;
    QTest::newRow("305 type 7") << s2 << 305 << whole(kClassId, 7, 0, two) << 0 << base << 0 << "type 7";
    QTest::newRow("305 type -1") << s2 << 305 << whole(kClassId, -1, 0, two) << 0 << base << 0 << "type -1";
    QTest::newRow("305 rectangle without points")
        << s2 << 305 << whole(kClassId, 3, 0, {}) << 0 << base << 0 << "cannot be painted";
    const QJsonObject wrongTypes {{"classid", kClassId}, {"page", "one"}, {"type", "3"}, {"ptArray", "1,2"}};
    QTest::newRow("305 with wrong JSON types") << s2 << 305 << wrongTypes << 0 << base << 0 << "dropped";
    QTest::newRow("305 of another class") << s2 << 305 << whole(kOtherClass, 1, 0, two) << 0 << base << 0
                                          << "接到不是当前课堂画笔消息，msgClassID:990000";
    QTest::newRow("305 from a non-member")
        << kStranger << 305 << whole(kClassId, 1, 0, two) << 0 << base << 0 << "not a member of the class";

    QTest::newRow("304 text") << s2 << 304 << text(kClassId, rect) << 0 << with("1002 text") << 0
                              << "pageNum:1 uid:1002 classId:880021";
    QTest::newRow("304 with one rect entry") << s2 << 304 << text(kClassId, {rect.first()}) << 0 << base << 0
                                             << "receive WBTextData is wrong, rect point is less than 2.";
    QTest::newRow("304 of font size 0") << s2 << 304 << text(kClassId, rect, 0) << 0 << base << 0 << "shows nothing";
    QTest::newRow("304 upside down") << s2 << 304 << text(kClassId, {rect.last(), rect.first()}) << 0 << base << 0
                                     << "shows nothing";
    QTest::newRow("304 of another class") << s2 << 304 << text(kOtherClass, rect) << 0 << base << 0 << "class 990000";
    QTest::newRow("304 from a non-member")
        << kStranger << 304 << text(kClassId, rect) << 0 << base << 0 << "not a member of the class";

    QTest::newRow("303 from the teacher")
        << kTeacherUid << 303 << erase(kClassId) << 0 << QStringList {"<no entry>"} << 0 << "page:1  classId:880021";
    QTest::newRow("303 from a student") << s2 << 303 << erase(kClassId) << 0 << QStringList {"9001 line", "1003 line"}
                                        << 0 << none;
    QTest::newRow("303 of another class")
        << kTeacherUid << 303 << erase(kOtherClass) << 0 << base << 0 << "class 990000";
    QTest::newRow("303 from a non-member")
        << kStranger << 303 << erase(kClassId) << 0 << base << 0 << "not a member of the class";

    QTest::newRow("306 from a student") << kThirdUid << 306 << undo(kClassId) << 0
                                        << QStringList {"9001 line", "1002 line"} << 0 << "page:1  classId:880021";
    QTest::newRow("306 from a member with nothing there")
        << kQuietUid << 306 << undo(kClassId) << 0 << base << 0 << none;
    QTest::newRow("306 of another class") << s2 << 306 << undo(kOtherClass) << 0 << base << 0 << "class 990000";
    QTest::newRow("306 from a non-member")
        << kStranger << 306 << undo(kClassId) << 0 << base << 0 << "not a member of the class";

    const QJsonObject turn = TurnToPageData {kClassId, QStringLiteral("m7"), 0, 2}.toJson();
    QTest::newRow("301 from the teacher") << kTeacherUid << 301 << turn << 0 << base << 1 << none;
    QTest::newRow("301 from a student") << s2 << 301 << turn << 0 << base << 0 << "not the class's teacher";
    QTest::newRow("301 of another class")
        << kTeacherUid << 301 << TurnToPageData {kOtherClass, QStringLiteral("m7"), 0, 2}.toJson() << 0 << base << 0
        << "class 990000";
    // A wire page of INT_MIN: there is no page before it to take.
    const int lowest = std::numeric_limits<int>::min();
    QTest::newRow("300 on page INT_MIN") << s2 << 300 << segment(kClassId, lowest, lowest, 1, 0, two) << 0 << base << 0
                                         << "no such page";
    QTest::newRow("305 on page INT_MIN")
        << s2 << 305 << DrawUnitEntity {kClassId, QStringLiteral("m7"), lowest, 3, 4278190335.0, 1, two, 0}.toJson()
        << 0 << base << 0 << "no such page";
    QTest::newRow("304 on page INT_MIN") << s2 << 304
                                         << WBTextData {kClassId, lowest, 4281353205.0, rect,
                                                QStringLiteral("DejaVu Sans"), 380, QStringLiteral("Hi")}
                                                .toJson()
                                         << 0 << base << 0 << "no such page";
    QTest::newRow("303 of page INT_MIN from the teacher")
        << kTeacherUid << 303 << ErasureData {kClassId, QStringLiteral("m7"), lowest, {}}.toJson() << 0 << base << 0
        << none;
    QTest::newRow("303 of page INT_MIN from a student")
        << s2 << 303 << ErasureData {kClassId, QStringLiteral("m7"), lowest, {}}.toJson() << 0 << base << 0 << none;
    QTest::newRow("306 of page INT_MIN") << kThirdUid << 306 << UndoDrawData {kClassId, lowest}.toJson() << 0 << base
                                         << 0 << none;
    QTest::newRow("301 to page INT_MIN") << kTeacherUid << 301
                                         << TurnToPageData {kClassId, QStringLiteral("m7"), 0, lowest}.toJson() << 0
                                         << base << 0 << none;
    QTest::newRow("301 naming no class") << kTeacherUid << 301
                                         << TurnToPageData {QString(), QStringLiteral("m7"), 0, 2}.toJson() << 0 << base
                                         << 0 << "dropped: class";
}

void TestBoardReceiving::receive()
{
    QFETCH(QString, sender);
    QFETCH(int, type);
    QFETCH(QJsonObject, data);
    QFETCH(int, page);
    QFETCH(QStringList, units);
    QFETCH(int, currentPage);
    QFETCH(QString, log);
    m_board->board().addUnit(0, line(kTeacherUid, 1000));
    m_board->board().addUnit(0, line(kOtherUid, 2000));
    m_board->board().addUnit(0, line(kThirdUid, 3000));

    MessageCapture capture;
    deliver(type, sender, data);
    QCOMPARE(unitsOn(page), units);
    QCOMPARE(m_board->currentPageIndex(), currentPage);
    if (!log.isEmpty())
        QVERIFY2(capture.contains(log), qPrintable(capture.text()));

    // Whatever arrived, painting the page raises no warning.
    capture.clear();
    m_board->grab();
    m_board->grab();
    QVERIFY2(capture.messages(QtWarningMsg).isEmpty() && capture.messages(QtCriticalMsg).isEmpty(),
        qPrintable(capture.text()));
}

void TestBoardReceiving::pointsAndColours()
{
    // A colour of 0 paints opaque blue; a point whose top bit is set reads back unsigned.
    deliver(305, kOtherUid, whole(kClassId, 2, 0, {packed(0, 5000), packed(10000, 5000)}, 0));
    deliver(305, kOtherUid, whole(kClassId, 1, 0, {-65436, 163845000}));
    const QList<DrawLayer *> units = m_board->board().pageUnits(0);
    QCOMPARE(units.size(), 2);
    QCOMPARE(units.at(0)->color(), QColor(0, 0, 255, 255));
    QCOMPARE(units.at(1)->color(), QColor(255, 0, 0, 255));
    QCOMPARE(
        dynamic_cast<DrawUnit *>(units.at(1))->points(), (QVector<QPoint> {QPoint(100, 65535), QPoint(5000, 2500)}));
    const QImage shot = m_board->grab().toImage();
    QCOMPARE(QColor(shot.pixel(200, 250)), QColor(Qt::blue));
}

void TestBoardReceiving::burstRepaintsOnlyTheNewSegments()
{
    QList<CountingLine *> lines;
    for (int i = 0; i < 20; ++i) {
        lines << new CountingLine(500 + i * 400);
        m_board->board().addUnit(0, lines.last());
    }
    m_board->grab();
    for (const CountingLine *line : lines)
        QCOMPARE(line->paints, 1);
    QVector<int> points;
    for (int i = 0; i < 120; ++i)
        points.append(packed(100 + 50 * i, 3000));
    for (int start = 0; start < 120; start += 49)
        deliver(300, kOtherUid, segment(kClassId, 1, 1, 1, 0, points.mid(start, 50)));
    m_board->grab();
    QCOMPARE(m_board->board().pageUnits(0).size(), 23);
    // The earlier units stay in the cache; only the three segments were painted into it.
    for (const CountingLine *line : lines)
        QCOMPARE(line->paints, 1);
}

void TestBoardReceiving::bigStrokeFloodIsBounded()
{
    // A member sends strokes of the most points a board takes, each across the whole page, as fast as it can:
    // what its reserve holds lands, the rest is dropped with one line, and the others still draw.
    QVector<int> most;
    for (int i = 0; i < StrokeCodec::kMaxStrokePoints - 1; ++i)
        most.append(packed((i * 7919) % 10000, (i * 104729) % 10000));
    const QVector<int> two {packed(1000, 1000), packed(2000, 2000)};
    MessageCapture capture;
    for (int i = 0; i < 8; ++i)
        deliver(305, kOtherUid, whole(kClassId, 1, 0, most));
    deliver(305, kThirdUid, whole(kClassId, 1, 0, two));
    deliver(305, kTeacherUid, whole(kClassId, 2, 0, two));
    QCOMPARE(unitsOn(0), (QStringList {"1002 curve", "1002 curve", "1003 curve", "9001 line"}));
    QCOMPARE(capture.text().count(QStringLiteral("drawing from 1002 dropped: more than 2000 points a second")), 1);

    // The board paints them all, a slice at a time, without a warning.
    capture.clear();
    const auto redShare = [this] {
        const QImage shot = m_board->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); y += 10) {
            for (int x = 0; x < shot.width(); x += 10)
                red += QColor(shot.pixel(x, y)) == QColor(Qt::red) ? 1 : 0;
        }
        return double(red) / double((shot.height() / 10) * (shot.width() / 10));
    };
    QTRY_VERIFY_WITH_TIMEOUT(redShare() > 0.5, kWait);
    QVERIFY2(capture.messages(QtWarningMsg).isEmpty(), qPrintable(capture.text()));
}

void TestBoardReceiving::classTeacherTakenAtTheBrokersPace_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("strokes"); // of 4999 points, all in one moment
    QTest::addColumn<int>("landed");
    // A member's hand: what its reserve holds.
    QTest::newRow("a member") << kOtherUid << 20 << 2;
    // The class's teacher catching a newcomer up: as fast as the broker carries it, a page's share of hers whole.
    QTest::newRow("the class's teacher") << kTeacherUid << 20 << 20;
    // Still no more of her units on a page than of anyone's.
    QTest::newRow("the class's teacher past a page's share") << kTeacherUid << 22 << 20;
}

void TestBoardReceiving::classTeacherTakenAtTheBrokersPace()
{
    QFETCH(QString, sender);
    QFETCH(int, strokes);
    QFETCH(int, landed);
    QVector<int> most;
    for (int i = 0; i < StrokeCodec::kMaxStrokePoints - 1; ++i)
        most.append(packed((i * 7919) % 10000, (i * 104729) % 10000));
    TestServices::clock().stop();
    for (int i = 0; i < strokes; ++i)
        deliver(305, sender, whole(kClassId, 1, 0, most));
    QCOMPARE(int(m_board->board().pageUnits(0).size()), landed);
}

void TestBoardReceiving::heavyPageIsPaintedInSlices()
{
    // Twenty lines of 5 ms each: one paint takes a slice of them, the event loop paints the rest, each once.
    // The board's own budget: a slower machine only paints fewer lines a slice.
    BoardPaintCache::setBudgetForTesting(-1);
    m_board->grab();
    QList<CountingLine *> lines;
    for (int i = 0; i < 20; ++i) {
        lines << new SlowLine(500 + i * 400);
        m_board->board().addUnit(0, lines.last());
    }
    auto painted = [&lines] {
        int count = 0;
        for (const CountingLine *line : lines)
            count += line->paints;
        return count;
    };
    m_board->repaint();
    QVERIFY(painted() >= 1);
    QVERIFY2(painted() < lines.size(), qPrintable(QString::number(painted())));
    QVERIFY(m_board->isPaintPending());
    QTRY_VERIFY_WITH_TIMEOUT(!m_board->isPaintPending(), kWait);
    QCOMPARE(painted(), lines.size());
    QApplication::processEvents();
    QCOMPARE(painted(), lines.size());
    // The last line is in the picture: the board is black along it.
    const QImage shot = m_board->grab().toImage();
    QCOMPARE(QColor(shot.pixel(150, 405)), QColor(Qt::black));
}

void TestBoardReceiving::classCancel_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<int>("sends");
    QTest::addColumn<int>("shown");
    QTest::newRow("a student of the class") << kOtherUid << kClassId << 1 << 0;
    QTest::newRow("the teacher, another class") << kTeacherUid << kOtherClass << 1 << 0;
    QTest::newRow("the teacher, no class named") << kTeacherUid << QString() << 1 << 0;
    QTest::newRow("the teacher") << kTeacherUid << kClassId << 1 << 1;
    QTest::newRow("the service") << QStringLiteral("800001") << kClassId << 1 << 1;
    // A prompt still on screen takes later notices: a flood of them cannot pile up windows.
    QTest::newRow("the teacher twice: one prompt") << kTeacherUid << kClassId << 2 << 1;
    QTest::newRow("the service many times: one prompt") << QStringLiteral("800001") << kClassId << 50 << 1;
    QTest::newRow("an id the service is not known by") << QStringLiteral("99999") << kClassId << 1 << 0;
}

void TestBoardReceiving::classCancel()
{
    QFETCH(QString, sender);
    QFETCH(QString, classId);
    QFETCH(int, sends);
    QFETCH(int, shown);
    QStringList members;
    for (int i = 0; i < m_roster.size(); ++i)
        members << m_roster.at(i).uid;
    // The class information names the service's sender id.
    SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacherUid, members, {QStringLiteral("800001")});
    const QJsonObject notice {{"class_id", classId}, {"content_cn", "x"}, {"content_en", "x"}};
    for (int i = 0; i < sends; ++i)
        deliver(631, sender, notice);
    const QList<studentclasscancelprompt *> found = prompts();
    QCOMPARE(found.size(), shown);
    if (shown) {
        QVERIFY(found.first()->isVisible());
        const QPoint centre = m_board->mapToGlobal(QPoint(500, 250));
        QVERIFY((found.first()->geometry().center() - centre).manhattanLength() <= 2);
    }
}

void TestBoardReceiving::classCancelCheckedByTheBoard_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a student of the class") << kOtherUid << kClassId << false;
    QTest::newRow("the teacher, another class") << kTeacherUid << kOtherClass << false;
    QTest::newRow("the teacher, no class named") << kTeacherUid << QString() << false;
    QTest::newRow("the teacher") << kTeacherUid << kClassId << true;
    QTest::newRow("the service") << QStringLiteral("800001") << kClassId << true;
}

// The board repeats the sender and class checks, whatever path the notice took to reach it.
void TestBoardReceiving::classCancelCheckedByTheBoard()
{
    QFETCH(QString, sender);
    QFETCH(QString, classId);
    QFETCH(bool, shown);
    MessageCapture capture;
    ClassCancelHint hint;
    hint.class_id = classId;
    m_board->slot_receiveClassCancelMsg(ImMsgInfo {sender}, hint);
    QCOMPARE(prompts().size(), shown ? 1 : 0);
    QCOMPARE(capture.contains(QStringLiteral("<WhiteBoard> class-cancel from %1 dropped").arg(sender)), !shown);
}

void TestBoardReceiving::cancelPromptsGoAfterTheirTime()
{
    studentclasscancelprompt::setHideAfterMsForTesting(20);
    SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacherUid, {kTeacherUid}, {QStringLiteral("800001")});
    const QJsonObject notice {{"class_id", kClassId}};
    deliver(631, kTeacherUid, notice);
    QCOMPARE(prompts().size(), 1);
    QPointer<studentclasscancelprompt> first = prompts().first();
    QVERIFY(first->isVisible());
    QSignalSpy gone(first.data(), &QObject::destroyed);
    QVERIFY(gone.wait(5000));
    QVERIFY(prompts().isEmpty());
    // A later notice shows a prompt again.
    deliver(631, QStringLiteral("800001"), notice);
    QCOMPARE(prompts().size(), 1);
    studentclasscancelprompt::setHideAfterMsForTesting(0);
}

void TestBoardReceiving::liveBroker()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const QString topic = QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
    auto sent = std::make_shared<QStringList>();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ChannelCapture>(sent, true));
    GlobalDataMgr::instance()->setMqttAddrList({broker.uri()});
    GlobalDataMgr::instance()->initMqttAddr();
    MqttImSdk *mqtt = MqttImSdk::instance();
    mqtt->init(kOwnUid);
    QSignalSpy loggedIn(mqtt, &MqttImSdk::signal_loginSuccess);
    mqtt->login(kClassId, kOwnUid, QStringLiteral("cookie"));
    QVERIFY(loggedIn.wait(kWait));
    // The peer listens before the join: the join's own announcement (111) is then known to have passed
    // before the board sends, instead of arriving among the strokes on a slow machine.
    MqttTestPeer peer(QStringLiteral("member"));
    QVERIFY2(peer.connectTo(broker.uri()), qPrintable(peer.errorString()));
    QVERIFY2(peer.subscribe(topic), qPrintable(peer.errorString()));
    QSignalSpy joined(mqtt, &MqttImSdk::signal_joinChannelSuccess);
    mqtt->joinChannel(kClassId, kOwnUid);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(topic).size(), 1, kWait);
    QCOMPARE(envelopeOf(QString::fromUtf8(peer.messagesOn(topic).first().payload)).value(QLatin1String("type")).toInt(),
        111);
    peer.clear();

    // Board A draws on its page 2; board B (this test's board) is the other member's.
    BoardWindow windowA;
    WidgetWhiteBoard *boardA = windowA.open();
    QVERIFY(boardA);
    UserList rosterA;
    fillRoster(rosterA);
    boardA->setUserList(&rosterA, kClassId);
    boardA->setOutbox(&m_outbox);
    boardA->setMaterialInfo(QStringLiteral("m7"), QString(), QString());
    passPageTurnsToClass(boardA, kClassId);
    QVERIFY(boardA->gotoPage(1, boardA->scalePercent()));

    std::vector<std::unique_ptr<DrawUnit>> drawn;
    auto draw = [&drawn](DrawUnit *unit, const QVector<QPoint> &points) {
        for (const QPoint &point : points)
            unit->appendPoint(point);
        drawn.emplace_back(unit);
        return unit;
    };
    const QColor colour(QStringLiteral("#f54330"));
    const QVector<QPoint> corners {QPoint(1000, 2000), QPoint(3000, 6000)};
    QVector<QPoint> curve;
    for (int i = 0; i < 120; ++i)
        curve.append(QPoint(100 + 50 * i, 3000 + (i % 7) * 10));
    boardA->board().sendStroke(draw(new DrawCurveUnit(3, colour, kOwnUid, false), curve.mid(0, 30)));
    boardA->board().sendStroke(draw(new DrawLineUnit(3, colour, kOwnUid), corners));
    boardA->board().sendStroke(draw(new DrawRectUnit(3, colour, kOwnUid, false), corners));
    boardA->board().sendStroke(draw(new DrawRectUnit(3, colour, kOwnUid, true), corners));
    boardA->board().sendStroke(draw(new DrawSquareUnit(3, colour, kOwnUid), corners));
    boardA->board().sendStroke(draw(new DrawEllipseUnit(3, colour, kOwnUid), corners));
    boardA->board().sendStroke(draw(new DrawCircleUnit(3, colour, kOwnUid), corners));
    boardA->board().sendStroke(draw(new DrawArrowLineUnit(3, colour, kOwnUid), corners));
    rosterA.setImProtocolVersion(kThirdUid, 2);
    boardA->board().sendStroke(draw(new DrawCurveUnit(3, colour, kOwnUid, false), curve));
    TextUnit note(colour, kOwnUid, QStringLiteral("DejaVu Sans"));
    note.setText(QStringLiteral("Hi"));
    note.setFontSize(380);
    note.setRect(QRect(QPoint(1000, 2000), QPoint(4000, 5000)));
    boardA->board().outbox()->toClass(
        BoardMessages::makeTextData(note, boardA->board().boardPage()), MessageType::WBText);
    boardA->board().undoOwn(boardA->currentPageIndex());
    boardA->board().eraseOwn(boardA->currentPageIndex());
    boardA->sendPageTurn(3);
    const int count = 8 + 3 + 4;
    QCOMPARE(sent->size(), count);

    // Each reaches the peer as the exact envelope the dispatcher packed.
    QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(topic).size(), count, kWait);
    const QList<MqttTestPeer::Message> arrived = peer.messagesOn(topic);
    for (int i = 0; i < count; ++i)
        QCOMPARE(QString::fromUtf8(arrived.at(i).payload), sent->at(i));

    // The peer sends the same again as another member (the page turn as the teacher), one message at a time.
    auto relay = [&](int index) {
        QJsonObject envelope = envelopeOf(sent->at(index));
        const bool pageTurn = envelope.value(QLatin1String("type")).toInt() == 301;
        envelope.insert(QStringLiteral("sender"), pageTurn ? kTeacherUid : kOtherUid);
        envelope.insert(QStringLiteral("src"), pageTurn ? 0 : 1);
        envelope.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        return peer.publish(topic, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    };
    for (int i = 0; i < 12; ++i)
        QVERIFY(relay(i));
    QTRY_COMPARE_WITH_TIMEOUT(m_board->board().pageUnits(1).size(), 8 + 3 + 1, kWait);

    // The same units on the same page: points, colour and the relaying member as owner.
    const QList<DrawLayer *> rebuilt = m_board->board().pageUnits(1);
    for (DrawLayer *layer : rebuilt) {
        QCOMPARE(layer->ownerId(), kOtherUid);
        QCOMPARE(layer->color(), colour);
    }
    auto pointsOf = [](DrawLayer *layer) { return dynamic_cast<DrawUnit *>(layer)->points(); };
    for (int i = 0; i < 7; ++i)
        QCOMPARE(pointsOf(rebuilt.at(i)), drawn.at(size_t(i))->points());
    QCOMPARE(describe(rebuilt.at(3)), QStringLiteral("1002 rect filled"));
    QCOMPARE(pointsOf(rebuilt.at(7)), BoardMessages::arrowPoints(*drawn.at(7), boardA->pageImageSize()));
    QVector<QPoint> whole300 = pointsOf(rebuilt.at(8));
    whole300 += pointsOf(rebuilt.at(9)).mid(1);
    whole300 += pointsOf(rebuilt.at(10)).mid(1);
    QCOMPARE(whole300, curve);
    const auto *received = dynamic_cast<TextUnit *>(rebuilt.at(11));
    QVERIFY(received);
    QCOMPARE(received->rect(), note.rect());
    QCOMPARE(received->text(), note.text());
    QCOMPARE(received->fontSize(), note.fontSize());
    QCOMPARE(received->fontFamily(), note.fontFamily());

    // Undo takes the text back, erase the member's whole page, and the teacher's turn shows page 3.
    QVERIFY(relay(12));
    QTRY_COMPARE_WITH_TIMEOUT(m_board->board().pageUnits(1).size(), 11, kWait);
    QVERIFY(relay(13));
    QTRY_VERIFY_WITH_TIMEOUT(!m_board->board().hasPageEntry(1), kWait);
    QVERIFY(relay(14));
    QTRY_COMPARE_WITH_TIMEOUT(m_board->currentPageIndex(), 2, kWait);

    peer.disconnectFrom();
    mqtt->destroyClient();
    Singleton<MqttImSdk>::destroy();
    Singleton<GlobalDataMgr>::destroy();
    ConfigFile::setValue(ConfigKeys::kMqttAddr, QString());
}

void TestBoardReceiving::pageTurnBurstRendersOnce()
{
    m_window.reset();
    m_window = std::make_unique<BoardWindow>();
    m_board = m_window->open(6);
    QVERIFY(m_board);
    m_board->setUserList(&m_roster, kClassId);
    m_board->setOutbox(&m_outbox);
    m_board->setInbox(m_inbox.get());
    m_hearing = pelto::test::hearDrawing(*m_inbox, m_board->board());
    connect(m_inbox.get(), &ClassInbox::turnToPageReceived, m_board, &WidgetWhiteBoard::slot_receiveTurnToPageMsg);
    const int rendersBefore = m_window->engine()->renderCalls;

    // A burst in one turn of the event loop: the first turn shows at once, the last one after the burst.
    for (int page = 2; page <= 6; ++page)
        deliver(301, kTeacherUid, TurnToPageData {kClassId, QStringLiteral("m7"), page - 1, page}.toJson());
    QCOMPARE(m_board->currentPageIndex(), 1);
    QTRY_COMPARE(m_board->currentPageIndex(), 5);
    QCOMPARE(m_window->engine()->renderCalls - rendersBefore, 2);

    // A single turn later is applied at once, as before.
    deliver(301, kTeacherUid, TurnToPageData {kClassId, QStringLiteral("m7"), 6, 3}.toJson());
    QCOMPARE(m_board->currentPageIndex(), 2);
    QTest::qWait(0);
    QCOMPARE(m_board->currentPageIndex(), 2);
}

// ---- texts ----------------------------------------------------------------------------------

void TestBoardReceiving::textIsCutToWhatATextHolds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<QString>("keptText");
    QTest::addColumn<int>("keptFontSize");
    QTest::addColumn<int>("lineSlots");
    QTest::addColumn<QString>("keptFontName");

    const QString dejavu = QStringLiteral("DejaVu Sans");
    QTest::newRow("within every bound") << QStringLiteral("Hi\nthere") << 380 << dejavu << QStringLiteral("Hi\nthere")
                                        << 380 << 2 << dejavu;
    const int most = TextUnit::kMaxChars;
    QTest::newRow("a Latin line of 120,000 characters")
        << QString(120000, QLatin1Char('w')) << 380 << dejavu << QString(most, QLatin1Char('w')) << 380 << 1 << dejavu;
    QTest::newRow("a CJK line of 120,000 characters")
        << QString(120000, QChar(0x6c49)) << 380 << dejavu << QString(most, QChar(0x6c49)) << 380 << 1 << dejavu;
    // The lines kept are fitted as the sender's were: among all the lines it sent.
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << QString::number(i);
    QTest::newRow("a thousand lines") << lines.join(QLatin1Char('\n')) << 380 << dejavu
                                      << QStringList(lines.mid(0, TextUnit::kMaxLines)).join(QLatin1Char('\n')) << 380
                                      << 1000 << dejavu;
    QTest::newRow("a font size past the board") << QStringLiteral("Hi") << std::numeric_limits<int>::max() << dejavu
                                                << QStringLiteral("Hi") << int(TextUnit::kMaxFontSize) << 1 << dejavu;
    QTest::newRow("a font name of 100,000 characters")
        << QStringLiteral("Hi") << 380 << QString(100000, QLatin1Char('f')) << QStringLiteral("Hi") << 380 << 1
        << QString(TextUnit::kMaxFontFamilyChars, QLatin1Char('f'));
    // Cut on a character: the emoji at the cut goes whole, never leaving half of it to be kept and sent on.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("a font name of 63 letters and an emoji")
        << QStringLiteral("Hi") << 380 << QString(63, QLatin1Char('a')) + emoji << QStringLiteral("Hi") << 380 << 1
        << QString(63, QLatin1Char('a'));
}

void TestBoardReceiving::textIsCutToWhatATextHolds()
{
    QFETCH(QString, text);
    QFETCH(int, fontSize);
    QFETCH(QString, fontName);
    QFETCH(QString, keptText);
    QFETCH(int, keptFontSize);
    QFETCH(int, lineSlots);
    QFETCH(QString, keptFontName);
    MessageCapture capture;
    deliver(304, kOtherUid,
        WBTextData {kClassId, 1, 4281353205.0, {packed(1000, 1000), packed(6000, 4000)}, fontName, fontSize, text}
            .toJson());
    // Cut, not dropped: the sender's board holds the text, and its undo must take back this one.
    QCOMPARE(unitsOn(0), QStringList {QStringLiteral("1002 text")});
    const auto *unit = dynamic_cast<const TextUnit *>(m_board->board().pageUnits(0).first());
    QCOMPARE(unit->text().size(), keptText.size());
    QCOMPARE(unit->text(), keptText);
    QCOMPARE(unit->fontSize(), keptFontSize);
    QCOMPARE(unit->lineSlots(), lineSlots);
    QCOMPARE(unit->fontFamily(), keptFontName);
    const bool cut = keptText != text || keptFontSize != fontSize || fontName.size() > TextUnit::kMaxFontFamilyChars;
    QCOMPARE(capture.contains(QStringLiteral("304 from 1002 cut to what a text holds")), cut);
    // No line of the log carries the text or the font name whole.
    for (const QString &line : capture.messages())
        QVERIFY2(line.size() < 2048, qPrintable(line.left(200)));
    // The board paints it, a part at a time, and shows the text's colour where it lies (a thousand lines in a
    // rectangle 150 pixels high are too small to show).
    QTRY_VERIFY(!m_board->isPaintPending());
    const QImage shot = m_board->grab().toImage();
    int inked = 0;
    for (int y = 50; y < 200; ++y) {
        for (int x = 100; x < 600; ++x)
            inked += QColor(shot.pixel(x, y)) == QColor(0xf5, 0x43, 0x30) ? 1 : 0;
    }
    QCOMPARE(inked > 0, lineSlots <= 2);
    deliver(306, kOtherUid, undo(kClassId));
    QVERIFY(m_board->board().pageUnits(0).isEmpty());
}

void TestBoardReceiving::textsCountTheirCharacters()
{
    // A text costs its characters in the member's allowance: a member sending the longest texts as fast as it can
    // places what its reserve holds, then one text each second it waits.
    TestServices::clock().stop();
    const QString longest(TextUnit::kMaxChars, QLatin1Char('w'));
    auto longText = [&](int row) {
        return WBTextData {kClassId, 1, 4281353205.0, {packed(100, 100 + row * 300), packed(9000, 300 + row * 300)},
            QStringLiteral("DejaVu Sans"), 380, longest}
            .toJson();
    };
    const int fit = StrokeAllowance::kReservePoints / TextUnit::kMaxChars;
    MessageCapture capture;
    for (int i = 0; i < fit + 3; ++i)
        deliver(304, kOtherUid, longText(i));
    deliver(304, kThirdUid, text(kClassId, {packed(1000, 1000), packed(4000, 5000)}));
    QStringList expected;
    for (int i = 0; i < fit; ++i)
        expected << QStringLiteral("1002 text");
    QCOMPARE(unitsOn(0), expected + QStringList {QStringLiteral("1003 text")});
    QCOMPARE(capture.text().count(QStringLiteral("drawing from 1002 dropped: more than 2000 points a second")), 1);
    TestServices::clock().advance(1000 * TextUnit::kMaxChars / StrokeAllowance::kPointsPerSecond);
    deliver(304, kOtherUid, longText(fit + 3));
    QCOMPARE(m_board->board().pageUnits(0).size(), fit + 2);
}

void TestBoardReceiving::floodWritesBoundedLines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("sender");
    QTest::newRow("305 of another class") << 305 << kOtherUid;
    QTest::newRow("304 of another class") << 304 << kOtherUid;
    QTest::newRow("303 of another class") << 303 << kOtherUid;
    QTest::newRow("306 of another class") << 306 << kOtherUid;
    QTest::newRow("631 naming another class") << 631 << kTeacherUid;
    QTest::newRow("304 cut, of this class") << 0 << kOtherUid;
}

void TestBoardReceiving::floodWritesBoundedLines()
{
    QFETCH(int, type);
    QFETCH(QString, sender);
    // A class id of 200,000 characters in every message, a hundred messages: the board's lines show a short
    // excerpt of it, a few a second and then a count.
    TestServices::clock().stop();
    const QString huge = QStringLiteral("5") + QString(200000, QLatin1Char('9'));
    QJsonObject data;
    switch (type) {
    case 305:
        data = whole(huge, 1, 0, {packed(1000, 1000), packed(2000, 2000)});
        break;
    case 304:
        data = text(huge, {packed(1000, 1000), packed(4000, 5000)});
        break;
    case 303:
        data = erase(huge);
        break;
    case 306:
        data = undo(huge);
        break;
    case 631:
        break;
    default:
        type = 304;
        data = WBTextData {kClassId, 1, 4281353205.0, {packed(1000, 1000), packed(4000, 5000)},
            QString(100000, QLatin1Char('f')), 380, QString(120000, QLatin1Char('w'))}
                   .toJson();
        break;
    }
    MessageCapture capture;
    for (int i = 0; i < 100; ++i) {
        // The dispatcher refuses a notice naming another class itself; the board checks again, whatever path a
        // notice took.
        if (type == 631)
            m_board->slot_receiveClassCancelMsg(ImMsgInfo {sender}, ClassCancelHint {QString(), QString(), huge});
        else
            deliver(type, sender, data);
    }
    int boardLines = 0;
    for (const QString &line : capture.messages()) {
        QVERIFY2(line.size() < 2048, qPrintable(line.left(200)));
        if (line.contains(QStringLiteral("<WhiteBoard>")) || line.contains(QStringLiteral("接到不是"))
            || line.startsWith(QStringLiteral("page:")) || line.startsWith(QStringLiteral("slot_receiveClassCancel")))
            ++boardLines;
    }
    QVERIFY2(boardLines > 0, qPrintable(capture.text().left(2000)));
    // A few lines in full per second and kind (631 writes its received line and its refusal), and a count.
    QVERIFY2(boardLines <= 2 * LogSummary::kFullLinesPerSecond + 2, qPrintable(QString::number(boardLines)));
}

// ---- units the teacher passes on ------------------------------------------------------------

void TestBoardReceiving::authorTakenOnlyFromTheTeacher_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("log"); // the line, written once for the sender, when the author is not taken

    const QString taken;
    QTest::newRow("305 from the teacher") << 305 << kTeacherUid << kOtherUid << kOtherUid << taken;
    QTest::newRow("300 from the teacher") << 300 << kTeacherUid << kOtherUid << kOtherUid << taken;
    QTest::newRow("304 from the teacher") << 304 << kTeacherUid << kThirdUid << kThirdUid << taken;
    QTest::newRow("305 from the teacher for a member who left")
        << 305 << kTeacherUid << QStringLiteral("1077") << QStringLiteral("1077") << taken;
    QTest::newRow("305 from the teacher naming itself") << 305 << kTeacherUid << kTeacherUid << kTeacherUid << taken;
    QTest::newRow("305 from a student") << 305 << kOtherUid << kThirdUid << kOtherUid
                                        << "305 from 1002 names author 1003, which is not taken (not the class's "
                                           "teacher)";
    QTest::newRow("300 from a student naming the teacher")
        << 300 << kOtherUid << kTeacherUid << kOtherUid << "not the class's teacher";
    QTest::newRow("304 from a student") << 304 << kThirdUid << kOwnUid << kThirdUid << "not the class's teacher";
    QTest::newRow("305 from the teacher, a leading zero")
        << 305 << kTeacherUid << QStringLiteral("01002") << kTeacherUid << "not a member's id";
    QTest::newRow("304 from the teacher, not digits")
        << 304 << kTeacherUid << QStringLiteral("t1") << kTeacherUid << "not a member's id";
    QTest::newRow("300 from the teacher, too long")
        << 300 << kTeacherUid << QString(40000, QLatin1Char('7')) << kTeacherUid << "not a member's id";
}

void TestBoardReceiving::authorTakenOnlyFromTheTeacher()
{
    QFETCH(int, type);
    QFETCH(QString, sender);
    QFETCH(QString, author);
    QFETCH(QString, owner);
    QFETCH(QString, log);
    const QVector<int> two {packed(1000, 1000), packed(2000, 2000)};
    QJsonObject data;
    if (type == 300)
        data = segment(kClassId, 1, 1, 1, 0, two);
    else if (type == 305)
        data = whole(kClassId, 1, 0, two);
    else
        data = text(kClassId, {packed(1000, 1000), packed(4000, 5000)});
    MessageCapture capture;
    for (int i = 0; i < 5; ++i)
        deliver(type, sender, authored(data, author));
    const QList<DrawLayer *> units = m_board->board().pageUnits(0);
    QCOMPARE(units.size(), 5);
    for (const DrawLayer *unit : units)
        QCOMPARE(unit->ownerId(), owner);
    // Once for the sender, however many it sends, and in a line of bounded length.
    QCOMPARE(capture.text().count(QStringLiteral("which is not taken")), log.isEmpty() ? 0 : 1);
    if (!log.isEmpty())
        QVERIFY2(capture.contains(log), qPrintable(capture.text()));
    for (const QString &line : capture.messages())
        QVERIFY2(line.size() < 2048, qPrintable(line.left(200)));

    // The unit is taken back by its owner's undo, not by its sender's.
    if (owner != sender)
        deliver(306, sender, undo(kClassId));
    QCOMPARE(m_board->board().pageUnits(0).size(), 5);
    if (m_roster.contains(owner)) {
        deliver(306, owner, undo(kClassId));
        QCOMPARE(m_board->board().pageUnits(0).size(), 4);
    }
}

void TestBoardReceiving::passedOnUnitsGoBeforeLiveOnes()
{
    // The teacher brings this member level with pages 1 and 3 while the class draws on: the units passed on go in
    // the teacher's order from the page's start, what the class draws meanwhile after them.
    const QVector<int> two {packed(1000, 1000), packed(2000, 2000)};
    m_board->board().addUnit(0, line(kOwnUid, 1000));
    m_board->board().addUnit(0, line(kThirdUid, 2000));
    deliver(303, kTeacherUid, erase(kClassId));
    QCOMPARE(unitsOn(0), QStringList {"<no entry>"});
    deliver(305, kTeacherUid, authored(whole(kClassId, 1, 0, two), kOtherUid));
    deliver(305, kThirdUid, whole(kClassId, 2, 0, two));
    deliver(305, kTeacherUid, authored(whole(kClassId, 3, 0, two), kOwnUid));
    deliver(305, kTeacherUid, whole(kClassId, 4, 0, two));
    QCOMPARE(unitsOn(0), (QStringList {"1002 curve", "1001 rect", "1003 line", "9001 square"}));
    // An undo of a unit passed on: the next one goes where that one's successor was.
    deliver(306, kOtherUid, undo(kClassId));
    deliver(304, kTeacherUid, authored(text(kClassId, {packed(1000, 1000), packed(4000, 5000)}), kThirdUid));
    QCOMPARE(unitsOn(0), (QStringList {"1001 rect", "1003 text", "1003 line", "9001 square"}));
    // A member's erase of its units before and after that place.
    deliver(303, kThirdUid, erase(kClassId));
    deliver(300, kTeacherUid, authored(segment(kClassId, 1, 1, 1, 1, two), kQuietUid));
    QCOMPARE(unitsOn(0), (QStringList {"1001 rect", "1004 curve filled", "9001 square"}));

    // A page the teacher did not erase first: what it passes on goes at the end, and the board stays on its page.
    QJsonObject third = whole(kClassId, 2, 0, two);
    third.insert(QStringLiteral("page"), 3);
    deliver(305, kThirdUid, third);
    deliver(305, kTeacherUid, authored(third, kOtherUid));
    QCOMPARE(unitsOn(2), (QStringList {"1003 line", "1002 line"}));
    QCOMPARE(m_board->currentPageIndex(), 0);
}

void TestBoardReceiving::undoAndEraseActAlikeAfterACatchUp()
{
    // The teacher's board has the class's drawing on two pages; a student who comes late is brought level with it
    // (to her alone), then the members undo and erase: both boards take back the same units.
    BoardWindow teacherWindow;
    WidgetWhiteBoard *teacher = teacherWindow.open();
    BoardWindow studentWindow;
    WidgetWhiteBoard *student = studentWindow.openWith([](QWidget *parent, std::unique_ptr<MaterialDoc> doc) {
        return new WidgetWhiteBoardStudent(parent, std::move(doc));
    });
    QVERIFY(teacher && student);
    UserList teacherRoster;
    fillRoster(teacherRoster, kTeacherUid);
    teacher->setUserList(&teacherRoster, kClassId);
    teacher->setInbox(m_inbox.get());
    const auto teacherHearing = pelto::test::hearDrawing(*m_inbox, teacher->board());
    UserList studentRoster;
    fillRoster(studentRoster, kOwnUid);
    student->setUserList(&studentRoster, kClassId);
    student->setOutbox(&m_outbox);
    student->setInbox(m_inbox.get());
    // This test's other board stays out of it.
    m_hearing.reset();

    const QVector<int> two {packed(1000, 1000), packed(2000, 2000)};
    QJsonObject onSecond = whole(kClassId, 5, 0, two);
    onSecond.insert(QStringLiteral("page"), 2);
    deliver(305, kOtherUid, whole(kClassId, 1, 0, two));
    deliver(305, kThirdUid, whole(kClassId, 2, 0, two));
    deliver(304, kOtherUid, text(kClassId, {packed(1000, 1000), packed(4000, 5000)}));
    teacher->board().addUnit(0, line(kTeacherUid, 4000));
    deliver(305, kThirdUid, whole(kClassId, 3, 0, two));
    deliver(305, kOtherUid, onSecond);
    // The student comes in now.
    const auto studentHearing = pelto::test::hearDrawing(*m_inbox, student->board());
    const QStringList teachersPage
        = {"1002 curve", "1003 line", "1002 text", "9001 line", "1003 rect", "1001 line", "1003 curve"};

    // Page 2 first, then the shown page; the student draws meanwhile, and another member too.
    const ImMsgInfo fromTeacher {kTeacherUid};
    auto catchUp = [&](int page) {
        student->board().takeErasure(fromTeacher, ErasureData {kClassId, QStringLiteral("m7"), page + 1, {}});
        const BoardMessages::Page at {kClassId, QStringLiteral("m7"), page, teacher->pageImageSize()};
        for (DrawLayer *layer : teacher->board().pageUnits(page)) {
            if (const auto *drawn = dynamic_cast<const TextUnit *>(layer)) {
                WBTextData data = BoardMessages::makeTextData(*drawn, at);
                data.author = layer->ownerId();
                student->board().takeTextMsg(fromTeacher, data);
            } else {
                DrawUnitEntity data = BoardMessages::makeEntity(*dynamic_cast<const DrawUnit *>(layer), at, false);
                data.author = layer->ownerId();
                student->board().takeNewDrawMsg(fromTeacher, data);
            }
            if (page == 0 && layer == teacher->board().pageUnits(0).at(1)) {
                auto *own = new DrawLineUnit(3, Qt::red, kOwnUid);
                own->appendPoint(QPoint(100, 100));
                own->appendPoint(QPoint(9000, 100));
                student->board().addUnit(0, own);
                teacher->board().addUnit(0, line(kOwnUid, 100));
                deliver(305, kThirdUid, whole(kClassId, 1, 0, two));
            }
        }
    };
    catchUp(1);
    QCOMPARE(student->currentPageIndex(), 0);
    catchUp(0);
    auto units = [](WidgetWhiteBoard *board, int page) {
        QStringList described;
        for (const DrawLayer *unit : board->board().pageUnits(page))
            described.append(describe(unit));
        return described;
    };
    QCOMPARE(units(teacher, 0), teachersPage);
    QCOMPARE(units(student, 0), teachersPage);
    QCOMPARE(units(student, 1), units(teacher, 1));
    QCOMPARE(units(student, 1), QStringList {"1002 ellipse"});
    QCOMPARE(student->currentPageIndex(), 0);

    // The members' undo and erase, then a student's erase on the other page.
    deliver(306, kOtherUid, undo(kClassId));
    deliver(306, kThirdUid, undo(kClassId));
    QCOMPARE(units(teacher, 0), (QStringList {"1002 curve", "1003 line", "9001 line", "1003 rect", "1001 line"}));
    QCOMPARE(units(student, 0), units(teacher, 0));
    deliver(303, kThirdUid, erase(kClassId));
    QCOMPARE(units(teacher, 0), (QStringList {"1002 curve", "9001 line", "1001 line"}));
    QCOMPARE(units(student, 0), units(teacher, 0));
    deliver(303, kOtherUid, ErasureData {kClassId, QStringLiteral("m7"), 2, {}}.toJson());
    QVERIFY(!teacher->board().hasPageEntry(1));
    QVERIFY(!student->board().hasPageEntry(1));
}

void TestBoardReceiving::pageOfSeveralFullSharesIsTakenWhole()
{
    // Three members filled the page nearly to what one member's units may hold; the teacher passes it on whole at
    // the pace its allowance takes, and a member's units past that are still refused.
    TestServices::clock().stop();
    const int unitPoints = StrokeCodec::kMaxStrokePoints - 1;
    const int refill = 1000 * unitPoints / StrokeAllowance::kPointsPerSecond + 1;
    const int perMember = StrokeAllowance::kPagePoints / unitPoints - 1;
    const QStringList authors {kOtherUid, kThirdUid, kTeacherUid};
    deliver(303, kTeacherUid, erase(kClassId));
    MessageCapture capture;
    for (int i = 0; i < perMember; ++i) {
        for (int a = 0; a < authors.size(); ++a) {
            deliver(
                305, kTeacherUid, authored(whole(kClassId, 1, 0, curvePoints(unitPoints, i * 3 + a)), authors.at(a)));
            TestServices::clock().advance(refill);
        }
    }
    QCOMPARE(m_board->board().pageUnits(0).size(), perMember * authors.size());
    QVERIFY2(!capture.contains(QStringLiteral("dropped")), qPrintable(capture.text().left(2000)));

    // One unit more fills a member's share; the one after does not fit.
    deliver(305, kTeacherUid, authored(whole(kClassId, 1, 0, curvePoints(unitPoints, 900)), kOtherUid));
    TestServices::clock().advance(refill);
    deliver(305, kTeacherUid, authored(whole(kClassId, 1, 0, curvePoints(unitPoints, 901)), kOtherUid));
    QCOMPARE(m_board->board().pageUnits(0).size(), perMember * authors.size() + 1);
    QVERIFY2(capture.contains(QStringLiteral("drawing from 1002 (passed on by 9001) dropped: its units on page 1")),
        qPrintable(capture.text().left(2000)));
    // Another member's units still fit in its own share.
    deliver(305, kThirdUid, whole(kClassId, 1, 0, curvePoints(unitPoints, 902)));
    QCOMPARE(m_board->board().pageUnits(0).size(), perMember * authors.size() + 2);
}

PELTO_QTEST_MAIN(TestBoardReceiving)
#include "tst_boardreceiving.moc"
