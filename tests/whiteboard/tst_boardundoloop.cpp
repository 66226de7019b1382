// A member drawing a short stroke and taking it back again and again, over the class's broker (mosquitto with our
// plugin), on the teacher's board that holds the class's other units and is kept for her return: every undo takes
// back exactly that member's last stroke, nothing else goes, and the kept board comes back as the board stands.
// Only what no clock decides is checked; what the loop costs the teacher's window is measured in bench/.
#include "core/GlobalDataMgr.h"
#include "core/WorkThread.h"
#include "protocol/MessageTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/ClassInbox.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"
#include "signal/MqttImSdk.h"
#include "tests/support/BoardHearing.h"
#include "tests/support/ClassRoster.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "whiteboard/BoardKeeper.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kClassId = QStringLiteral("50001");
const QString kTeacher = QStringLiteral("9001");
const QString kMia = QStringLiteral("1001");
const QString kLeo = QStringLiteral("1002");

DrawLayer *curve(const QString &owner, int index, int points)
{
    auto *unit = new DrawCurveUnit(3, QColor(200, 10 * index % 250, 0), owner, false);
    for (int i = 0; i < points; ++i)
        unit->appendPoint(QPoint(100 + 97 * index % 9000 + 13 * i, 200 + 31 * i % 9000));
    return unit;
}

QStringList looksOf(const QList<DrawLayer *> &units)
{
    QStringList out;
    for (const DrawLayer *layer : units) {
        QString look = layer->ownerId();
        if (const auto *unit = dynamic_cast<const DrawUnit *>(layer)) {
            for (const QPoint &p : unit->points())
                look += QStringLiteral(" %1,%2").arg(p.x()).arg(p.y());
        }
        out << look;
    }
    return out;
}

QByteArray envelope(const QString &sender, int type, int number, const QJsonObject &data)
{
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), number},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QStringLiteral("0f3000d0-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A short stroke of ten points on the first page, where the index puts it.
QByteArray stroke(int number, int index)
{
    QJsonArray points;
    for (int k = 0; k < 10; ++k)
        points.append(StrokeCodec::packPoint(QPoint(1000 + 37 * index % 8000 + 40 * k, 1000 + 53 * index % 8000)));
    const QJsonObject data {{QStringLiteral("classid"), kClassId}, {QStringLiteral("mtlid"), QString()},
        {QStringLiteral("page"), 1}, {QStringLiteral("type"), 1}, {QStringLiteral("size"), 4},
        {QStringLiteral("color"), 4278190335.0}, {QStringLiteral("isFill"), 0}, {QStringLiteral("ptArray"), points}};
    return envelope(kMia, MessageType::WBDraw_New, number, data);
}

QByteArray undo(int number)
{
    const QJsonObject data {{QStringLiteral("classid"), kClassId}, {QStringLiteral("toPage"), 1}};
    return envelope(kMia, MessageType::WBUndo, number, data);
}

} // namespace

class TestBoardUndoLoop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyUndoTakesBackItsStrokeAlone();

private:
    QTemporaryDir m_dir;
    pelto::test::MosquittoBroker m_broker;
};

void TestBoardUndoLoop::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
    WorkThread::instance()->start();
    pelto::test::useRole(m_dir.path(), false, kTeacher, pelto::test::SignedIn::OwnAlone);
    SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacher, {kTeacher, kMia, kLeo});
    // The teacher's transport in the class, as her program enters it.
    GlobalDataMgr::instance()->setMqttAddrList({m_broker.uri()});
    GlobalDataMgr::instance()->initMqttAddr();
    MqttImSdk *sdk = MqttImSdk::instance();
    QSignalSpy joined(sdk, &MqttImSdk::signal_joinChannelSuccess);
    QSignalSpy loggedIn(sdk, &MqttImSdk::signal_loginSuccess);
    sdk->init(kTeacher);
    sdk->login(kClassId, kTeacher, QStringLiteral("test-cookie"));
    QTRY_VERIFY_WITH_TIMEOUT(!loggedIn.isEmpty(), 10000);
    sdk->joinChannel(kClassId, kTeacher);
    QTRY_VERIFY_WITH_TIMEOUT(joined.count() >= 2, 10000);
}

void TestBoardUndoLoop::cleanupTestCase()
{
    MqttImSdk *sdk = MqttImSdk::instance();
    sdk->leaveChannel();
    sdk->logout();
    sdk->destroyClient();
    WorkThread::instance()->stop();
}

void TestBoardUndoLoop::everyUndoTakesBackItsStrokeAlone()
{
    UserList roster;
    pelto::test::fillClassRoster(roster, kTeacher, {kMia, kLeo}, kTeacher);
    ClassInbox inbox {{[] { return SendAndReceiveMsg::instance(); }, [] { return kClassId; }}};
    WidgetWhiteBoard board(nullptr, false);
    board.resize(965, 500);
    board.setUserList(&roster, kClassId);
    board.setInbox(&inbox);
    auto hearing = pelto::test::hearDrawing(inbox, board.board());
    const QString path = m_dir.filePath(QStringLiteral("boards/50001-9001.json"));
    auto keeper = std::make_unique<BoardKeeper>(path, kClassId);
    QSignalSpy restored(keeper.get(), &BoardKeeper::restored);
    keeper->restore(&board.board(), QStringLiteral("pdf"), QString());
    QTRY_VERIFY(!restored.isEmpty());
    // The class's units before the loop: Mia's own earlier strokes among them, which her undos must not reach.
    board.board().addUnit(0, curve(kTeacher, 1, 400));
    board.board().addUnit(0, curve(kMia, 2, 300));
    board.board().addUnit(0, curve(kLeo, 3, 500));
    board.board().addUnit(0, curve(kMia, 4, 200));
    board.board().addUnit(0, curve(kLeo, 5, 30));
    const QStringList before = looksOf(board.board().pageUnits(0));

    pelto::test::MqttTestPeer mia(QStringLiteral("client_student_") + kMia);
    QVERIFY2(mia.connectTo(m_broker.uri()), qPrintable(mia.errorString()));
    const QString topic = MqttImSdk::instance()->channelTopic();
    const int pairs = 60;
    int number = 0;
    for (int i = 0; i < pairs; ++i) {
        QVERIFY(mia.publish(topic, stroke(++number, i)));
        QVERIFY(mia.publish(topic, undo(++number)));
    }
    // One last stroke, kept: once it is on the board, every message before it was handled.
    QVERIFY(mia.publish(topic, stroke(++number, pairs)));
    QTRY_VERIFY_WITH_TIMEOUT(board.board().pageUnits(0).size() == before.size() + 1, 20000);
    const QStringList after = looksOf(board.board().pageUnits(0));
    QCOMPARE(after.mid(0, before.size()), before);
    QCOMPARE(after.last().section(QLatin1Char(' '), 0, 0), kMia);
    QCOMPARE(after.last().count(QLatin1Char(',')), 10);

    // The kept board is the board as it stands.
    keeper->flush();
    keeper.reset();
    WidgetWhiteBoard again(nullptr, false);
    again.resize(965, 500);
    BoardKeeper reader(path, kClassId);
    QSignalSpy back(&reader, &BoardKeeper::restored);
    reader.restore(&again.board(), QStringLiteral("pdf"), QString());
    QTRY_VERIFY(!back.isEmpty());
    QCOMPARE(looksOf(again.board().pageUnits(0)), after);
    hearing.reset();
    mia.disconnectFrom();
}

PELTO_QTEST_MAIN(TestBoardUndoLoop)
#include "tst_boardundoloop.moc"
