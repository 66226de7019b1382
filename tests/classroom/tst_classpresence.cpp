// What a class does when a member's presence comes and goes: while the class's own link is down no other member is
// shown leaving (what is heard then is told a moment after the link is back, unless the member was heard again by
// then, as a member there all along is; whose presence said she left is told the class again); the member
// back is shown again and told the class's state alone, at most once in a while however often it comes and goes
// (through a real broker too); the teacher's question about a student's old client is asked once at a time and decided
// once for each member; the H5 switch's repaint runs no event loop of its own, so a second switch or the class's close
// comes after it, never inside. A member counts as caught up once the broker took her board's catch-up; one that did
// not go out goes again, once the class's topics are joined again after a lost link.
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassNewcomers.h"
#include "classroom/ClassTransportUpkeep.h"
#include "classroom/StudentClassWidget.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "rtc/SDKEventsBus.h"
#include "session/GlobalCurrentUser.h"
#include "signal/MqttImSdk.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPdf.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/BoardKeeper.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/WidgetPens.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>

using namespace pelto::test;

namespace {

const QString kOutsider = QStringLiteral("5555");
// Paho's asynchronous client sometimes stalls for about a second; never assert a latency.
const int kWait = 30000;

QJsonObject enterData(int supportAnimation)
{
    return {{"classid", kClassId}, {"source", "12"}, {"clientVersion", "1.0"}, {"video_local_play_capability", 0},
        {"award_version", 3}, {"supportAnimation", supportAnimation}};
}

QJsonObject joinData(int supportAnimation)
{
    return {{"classid", kClassId}, {"supportAnimation", supportAnimation}, {"award_version", 3}};
}

QJsonObject materialSwitch()
{
    return {{"classid", kClassId}, {"mtlid", "701"}, {"type", 0}};
}

QStringList routes(const QList<SentMessage> &sent)
{
    QStringList out;
    for (const SentMessage &m : sent)
        out << QStringLiteral("%1 %2 %3").arg(m.type()).arg(m.route, m.peer).trimmed();
    return out;
}

QByteArray envelope(int type, const QString &sender, int number, const QJsonObject &data)
{
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), number},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QStringLiteral("9e5e0ce0-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString channelTopic()
{
    return QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
}

QString peerTopic(const QString &uid)
{
    return QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(uid, kClassId);
}

} // namespace

class TestClassPresence : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RoleWindowFixture::initOnce(); }
    void init() { m_f.setUp(); }
    void cleanup()
    {
        m_f.tearDown();
        TestServices::clock().followSystem();
    }

    void memberBackIsToldAlone_data();
    void memberBackIsToldAlone();
    void catchUpWaitsForTheClassTopics();
    void comingAndGoingIsPaced_data();
    void comingAndGoingIsPaced();
    void mediaFlapsArePaced_data();
    void mediaFlapsArePaced();
    void floodThroughTheBroker_data();
    void floodThroughTheBroker();
    void oneQuestionAtATime();
    void refreshRunsNoEventLoop_data();
    void refreshRunsNoEventLoop();
    void ownOutageTellsNoLeave_data();
    void ownOutageTellsNoLeave();
    void willsOfAStoppingBrokerTellNoLeave_data();
    void willsOfAStoppingBrokerTellNoLeave();
    void missedCatchUpGoesAgain_data();
    void missedCatchUpGoesAgain();

private:
    ClassWidget *open(const QString &role, bool recordSends = true, const QString &broker = QString());
    RoleWindowFixture m_f;
};

ClassWidget *TestClassPresence::open(const QString &role, bool recordSends, const QString &broker)
{
    const bool teacher = role == QLatin1String("teacher");
    m_f.useRole(role, teacher ? kTeacherUid : kLeoUid, broker);
    ClassWidget *window = m_f.open<ClassWidget>(sampleClass(), recordSends);
    if (window != nullptr && teacher) {
        // Mia's drawing and audio are switched off.
        Utility::UserInfo mia;
        window->userList()->getUserByUid(kMiaUid, mia);
        mia.disabledFunctions = 1 | 8;
        window->userList()->fillUserByUid(mia);
    }
    return window;
}

void TestClassPresence::memberBackIsToldAlone_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("how"); // "announced", or "left and back"
    QTest::addColumn<QStringList>("sent");
    const QStringList teacher {"103 peer 1001", "410 peer 1001", "301 peer 1001", "402 peer 1001"};
    QTest::newRow("teacher, Mia announces") << "teacher"
                                            << "announced" << teacher;
    QTest::newRow("teacher, Mia left and back") << "teacher"
                                                << "left and back" << teacher;
    // Her answer to this window's own announcement: she was in the class before it joined, and what her board holds
    // is not known. The teacher's class catches her up; a student's has nothing of its own to give.
    QTest::newRow("teacher, Mia answers") << "teacher"
                                          << "answers" << teacher;
    QTest::newRow("student, Mia answers") << "student"
                                          << "answers" << QStringList();
    QTest::newRow("student, Mia announces") << "student"
                                            << "announced" << QStringList {"103 peer 1001"};
    QTest::newRow("student, Mia left and back") << "student"
                                                << "left and back" << QStringList {"103 peer 1001"};
}

void TestClassPresence::memberBackIsToldAlone()
{
    QFETCH(QString, role);
    QFETCH(QString, how);
    QFETCH(QStringList, sent);
    ClassWidget *window = open(role);
    QVERIFY(window != nullptr);
    ClassSession &session = window->session();
    if (how == QLatin1String("left and back")) {
        emit session.presenceLeft(kMiaUid);
        QVERIFY(!window->getVideoItemList()->getItemByUid(kMiaUid)->isJoined());
        QVERIFY(!session.members().member(kMiaUid).joined);
        QVERIFY(m_f.sent->isEmpty());
        // The catch-up shows her again with no engine join: her row says so, and the tile draws it.
        emit session.presenceJoined(kMiaUid);
        QVERIFY(window->getVideoItemList()->getItemByUid(kMiaUid)->isJoined());
        QVERIFY(session.members().member(kMiaUid).joined);
    } else if (how == QLatin1String("answers")) {
        emit session.presenceJoined(kMiaUid);
    } else {
        emit session.presenceAnnounced(kMiaUid);
    }
    // The page a teacher tells is the board's, and only Mia's own switched-off functions go to her.
    QCOMPARE(routes(*m_f.sent), sent);
    if (role == QLatin1String("teacher")) {
        Utility::UserInfo mia;
        QVERIFY(window->userList()->getUserByUid(kMiaUid, mia));
        QVERIFY(mia.disabledFunctions != 0);
        QCOMPARE(ofType(*m_f.sent, 402).first().data().value("type").toInt(), mia.disabledFunctions);
        const auto *board = qobject_cast<WidgetWhiteBoard *>(window->whiteBoard());
        QCOMPARE(ofType(*m_f.sent, 301).first().data().value("toPage").toInt(), board->currentPageIndex() + 1);
    }

    // Caught up, she is not caught up again by her next answer (this client announcing itself after a reconnect).
    m_f.sent->clear();
    emit session.presenceJoined(kMiaUid);
    QVERIFY(m_f.sent->isEmpty());
    QCOMPARE(m_f.room->presenceCatchUps().waitingCount(), 0);

    // Someone outside the class, or the own id, gets nothing.
    emit session.presenceAnnounced(kOutsider);
    emit session.presenceLeft(kOutsider);
    emit session.presenceJoined(kOutsider);
    emit session.presenceAnnounced(GlobalCurrentUser::uid());
    QVERIFY(m_f.sent->isEmpty());
}

// The media channel may tell of a member before this client has joined the class's topics (the teacher entering
// again): her catch-up waits for them and goes once they are joined, not into a connection that refuses it; and
// her answer to this client's announcement after the join does not send it twice.
void TestClassPresence::catchUpWaitsForTheClassTopics()
{
    ClassWidget *window = open(QStringLiteral("teacher"));
    QVERIFY(window != nullptr);
    ClassSession &session = window->session();
    *m_f.classJoined = false;
    emit session.engineUserJoined(kMiaUid);
    QVERIFY(ofType(*m_f.sent, 103).isEmpty() && ofType(*m_f.sent, 301).isEmpty());

    *m_f.classJoined = true;
    emit session.classTopicsJoined();
    QTRY_COMPARE_WITH_TIMEOUT(
        routes(*m_f.sent), (QStringList {"103 peer 1001", "410 peer 1001", "301 peer 1001", "402 peer 1001"}), 10000);
    m_f.sent->clear();
    emit session.presenceJoined(kMiaUid);
    QVERIFY(m_f.sent->isEmpty());
    QCOMPARE(m_f.room->presenceCatchUps().waitingCount(), 0);
}

void TestClassPresence::comingAndGoingIsPaced_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("staysAtTheEnd");
    QTest::addColumn<int>("sentPerCatchUp");
    QTest::newRow("teacher, Mia stays") << "teacher" << true << 4;
    QTest::newRow("teacher, Mia goes") << "teacher" << false << 4;
    QTest::newRow("student, Mia stays") << "student" << true << 1;
}

void TestClassPresence::comingAndGoingIsPaced()
{
    QFETCH(QString, role);
    QFETCH(bool, staysAtTheEnd);
    QFETCH(int, sentPerCatchUp);
    TestServices::clock().stop();
    ClassWidget *window = open(role);
    QVERIFY(window != nullptr);
    ClassSession &session = window->session();
    WidgetVideoItem *tile = window->getVideoItemList()->getItemByUid(kMiaUid);

    // Mia leaves and comes back two hundred times, by every kind of presence, inside one interval.
    for (int i = 0; i < 200; ++i) {
        emit session.presenceLeft(kMiaUid);
        if (i % 2 == 0)
            emit session.presenceJoined(kMiaUid);
        else
            emit session.presenceAnnounced(kMiaUid);
    }
    if (!staysAtTheEnd)
        emit session.presenceLeft(kMiaUid);
    // One catch-up went out at once; the rest wait for one at the end of the interval.
    QCOMPARE(m_f.sent->size(), sentPerCatchUp);
    QVERIFY(!tile->isJoined());
    QCOMPARE(m_f.room->presenceCatchUps().waitingCount(), staysAtTheEnd ? 1 : 0);

    TestServices::clock().advance(ClassNewcomers::kPresenceCatchUpMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_f.room->presenceCatchUps().waitingCount(), 0, 10000);
    QCOMPARE(m_f.sent->size(), staysAtTheEnd ? 2 * sentPerCatchUp : sentPerCatchUp);
    QCOMPARE(tile->isJoined(), staysAtTheEnd);
    QCOMPARE(session.members().member(kMiaUid).joined, staysAtTheEnd);
    for (const SentMessage &m : qAsConst(*m_f.sent))
        QCOMPARE(m.peer, kMiaUid);
}

void TestClassPresence::mediaFlapsArePaced_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("staysAtTheEnd");
    QTest::addColumn<QStringList>("sentPerCatchUp");
    const QStringList teacher {"103 peer 1001", "410 peer 1001", "301 peer 1001", "402 peer 1001"};
    QTest::newRow("teacher, Mia stays") << "teacher" << true << teacher;
    QTest::newRow("teacher, Mia goes") << "teacher" << false << teacher;
    QTest::newRow("student, Mia stays") << "student" << true << QStringList {"103 peer 1001"};
}

void TestClassPresence::mediaFlapsArePaced()
{
    QFETCH(QString, role);
    QFETCH(bool, staysAtTheEnd);
    QFETCH(QStringList, sentPerCatchUp);
    TestServices::clock().stop();
    ClassWidget *window = open(role);
    QVERIFY(window != nullptr);
    ClassSession &session = window->session();
    WidgetVideoItem *tile = window->getVideoItemList()->getItemByUid(kMiaUid);
    MessageCapture capture;

    // Mia's media joins and leaves the channel 25 times inside one interval: each join shows her, but what a
    // newcomer is told goes to her alone, once now and once more at the interval's end for the joins folded.
    const int flaps = 25;
    for (int i = 0; i < flaps; ++i) {
        emit session.engineUserJoined(kMiaUid);
        QVERIFY(tile->isJoined());
        if (i + 1 < flaps || !staysAtTheEnd)
            emit session.engineUserLeft(kMiaUid);
    }
    QCOMPARE(routes(*m_f.sent), sentPerCatchUp);
    QCOMPARE(tile->isJoined(), staysAtTheEnd);

    TestServices::clock().advance(ClassNewcomers::kPresenceCatchUpMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_f.room->presenceCatchUps().waitingCount(), 0, 10000);
    QCOMPARE(routes(*m_f.sent), sentPerCatchUp + sentPerCatchUp);
    QCOMPARE(session.members().member(kMiaUid).joined, staysAtTheEnd);
    // The joins folded into the second catch-up are counted in its one line.
    const QStringList caughtUp
        = capture.messages().filter(QStringLiteral("is present, sending it what a newcomer gets"));
    QCOMPARE(caughtUp.size(), 2);
    QVERIFY2(caughtUp.last().contains(QStringLiteral("(%1 more").arg(flaps - 1)), qPrintable(caughtUp.last()));
}

void TestClassPresence::floodThroughTheBroker_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("sentPerCatchUp"); // 113 and what the class sends Mia
    QTest::newRow("teacher") << "teacher" << 5;
    QTest::newRow("student") << "student" << 2;
}

void TestClassPresence::floodThroughTheBroker()
{
    QFETCH(QString, role);
    QFETCH(int, sentPerCatchUp);
    PELTO_REQUIRE_MOSQUITTO();
    // Each leave counts at once here, as a will of a member really gone does after its grace.
    ClassSession::setLeaveGraceMsForTesting(0);
    const auto restore = qScopeGuard([] { ClassSession::setLeaveGraceMsForTesting(ClassSession::kLeaveGraceMs); });
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    // What every client publishes, as the class's members receive it.
    MqttTestPeer observer(QStringLiteral("observer"));
    QVERIFY2(observer.connectTo(broker.uri()), qPrintable(observer.errorString()));
    QVERIFY(observer.subscribe(QStringLiteral("tp/pelto/signal/#")));
    MqttTestPeer mia(QStringLiteral("client_student_") + kMiaUid);
    QVERIFY2(mia.connectTo(broker.uri()), qPrintable(mia.errorString()));

    ClassWidget *window = open(role, false, broker.uri());
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(MqttImSdk::instance()->isInChannel(), kWait);
    const QString own = GlobalCurrentUser::uid();
    QSignalSpy arrived(MqttImSdk::instance(), &MqttImSdk::signal_messageArrived);

    // Mia enters: answered and caught up once.
    int number = 0;
    QVERIFY2(mia.publish(channelTopic(), envelope(111, kMiaUid, ++number, joinData(1))), qPrintable(mia.errorString()));
    const auto answersToMia = [&] {
        int count = 0;
        for (const MqttTestPeer::Message &m : observer.messagesOn(peerTopic(kMiaUid))) {
            const QJsonObject o = QJsonDocument::fromJson(m.payload).object();
            if (o.value(QStringLiteral("sender")).toString() == own && o.value(QStringLiteral("type")).toInt() == 113)
                ++count;
        }
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(answersToMia(), 1, kWait);

    // Then she leaves and comes back as fast as she can, by 111 and by 113, and stays.
    const int from = observer.messages().size();
    QElapsedTimer elapsed;
    elapsed.start();
    const int rounds = 40;
    for (int i = 0; i < rounds; ++i) {
        // Each publish waits for the broker's answer without the event loop: its output is read meanwhile, so that
        // it never waits on a full pipe.
        broker.log();
        QVERIFY2(mia.publish(channelTopic(), envelope(112, kMiaUid, ++number, {{"classid", kClassId}})),
            qPrintable(mia.errorString()));
        QVERIFY2(
            mia.publish(channelTopic(), envelope(111, kMiaUid, ++number, joinData(1))), qPrintable(mia.errorString()));
        QVERIFY2(mia.publish(channelTopic(), envelope(112, kMiaUid, ++number, {{"classid", kClassId}})),
            qPrintable(mia.errorString()));
        QVERIFY2(
            mia.publish(peerTopic(own), envelope(113, kMiaUid, ++number, joinData(1))), qPrintable(mia.errorString()));
    }
    QVERIFY2(mia.publish(channelTopic(), envelope(111, kMiaUid, ++number, joinData(1))), qPrintable(mia.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(arrived.count() >= 2 + 4 * rounds, kWait);
    // Her last return is answered, at the latest at the end of its interval.
    const int lastJoin = [&] {
        const QList<MqttTestPeer::Message> all = observer.messages();
        int at = -1;
        for (int i = 0; i < all.size(); ++i) {
            const QJsonObject o = QJsonDocument::fromJson(all.at(i).payload).object();
            if (o.value(QStringLiteral("sender")).toString() == kMiaUid
                && o.value(QStringLiteral("type")).toInt() == 111)
                at = i;
        }
        return at;
    }();
    QVERIFY(lastJoin >= from);
    const auto answeredAfter = [&](int at) {
        const QList<MqttTestPeer::Message> all = observer.messages();
        for (int i = at + 1; i < all.size(); ++i) {
            const QJsonObject o = QJsonDocument::fromJson(all.at(i).payload).object();
            if (o.value(QStringLiteral("sender")).toString() == own && o.value(QStringLiteral("type")).toInt() == 113)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(answeredAfter(lastJoin), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_f.room->presenceCatchUps().waitingCount(), 0, kWait);
    QVERIFY(window->getVideoItemList()->getItemByUid(kMiaUid)->isJoined());

    // What this member published meanwhile of what presence makes it send: nothing to the class, and to Mia at most
    // one catch-up an interval. Her last catch-up may still be on its way to the observer: it is waited for.
    const QList<int> presenceTypes {103, 113, 301, 401, 402, 410};
    QStringList elsewhere;
    const auto sentToMia = [&] {
        const QList<MqttTestPeer::Message> all = observer.messages();
        int toMia = 0;
        elsewhere.clear();
        for (int i = from; i < all.size(); ++i) {
            const QJsonObject o = QJsonDocument::fromJson(all.at(i).payload).object();
            const int type = o.value(QStringLiteral("type")).toInt();
            if (o.value(QStringLiteral("sender")).toString() != own || !presenceTypes.contains(type))
                continue;
            if (all.at(i).topic == peerTopic(kMiaUid))
                ++toMia;
            else
                elsewhere << QStringLiteral("%1 on %2").arg(type).arg(all.at(i).topic);
        }
        return toMia;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sentToMia() >= sentPerCatchUp, kWait);
    const qint64 intervals = 2 + elapsed.elapsed() / ClassNewcomers::kPresenceCatchUpMs;
    const int toMia = sentToMia();
    QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere.join(QStringLiteral(", "))));
    QVERIFY2(toMia <= intervals * sentPerCatchUp,
        qPrintable(QStringLiteral("%1 sent to Mia in %2 intervals").arg(toMia).arg(intervals)));
    mia.disconnectFrom();
    observer.disconnectFrom();
}

void TestClassPresence::oneQuestionAtATime()
{
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    auto *window = m_f.open<TeacherClassWidget>();
    QVERIFY(window != nullptr);
    ClassProbe::state(window->session()).materialType = 1;
    // While the question is open, the old clients' presence and their requests keep coming: each of them
    // would open another box inside the first.
    int asked = 0;
    MessageBoxGate::setHandler([&](const MessageBoxGate::Request &r) {
        m_f.boxes << r.title;
        if (++asked == 1) {
            for (int i = 0; i < 20; ++i) {
                receive(103, kLeoUid, enterData(0));
                receive(111, kMiaUid, joinData(0));
                receive(113, kLeoUid, joinData(0));
                receive(685, kMiaUid, materialSwitch());
                receive(685, kOutsider, materialSwitch());
            }
        }
        return QMessageBox::Ok;
    });
    receive(103, kLeoUid, enterData(0));
    QCOMPARE(m_f.boxes, QStringList {QStringLiteral("Tips")});
    QCOMPARE(window->session().materialType(), 0);
    QCOMPARE(ofType(*m_f.sent, 685).size(), 1);

    // Decided for Leo and Mia: on the board their messages change nothing, and nobody else's 685 counts.
    m_f.sent->clear();
    for (int i = 0; i < 20; ++i) {
        receive(103, kLeoUid, enterData(0));
        receive(685, kMiaUid, materialSwitch());
        receive(685, kOutsider, materialSwitch());
        receive(685, kServiceUid, materialSwitch());
    }
    QVERIFY(ofType(*m_f.sent, 685).isEmpty());
    QCOMPARE(m_f.boxes.size(), 1);

    // The teacher takes the class back to the courseware: a student that still cannot show it asks once more.
    window->material()->switchClassMaterial(1);
    receive(111, kMiaUid, joinData(0));
    receive(111, kMiaUid, joinData(0));
    QCOMPARE(m_f.boxes.size(), 2);
    QCOMPARE(window->session().materialType(), 0);
    QCOMPARE(ofType(*m_f.sent, 685).size(), 1);
}

void TestClassPresence::refreshRunsNoEventLoop_data()
{
    QTest::addColumn<QString>("inside"); // what arrives while the switch's repaint is up
    QTest::newRow("a second switch") << "switch";
    QTest::newRow("the class closed") << "close";
}

void TestClassPresence::refreshRunsNoEventLoop()
{
    QFETCH(QString, inside);
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    auto *window = m_f.open<TeacherClassWidget>();
    QVERIFY(window != nullptr);
    m_f.room->show();
    QPointer<WidgetClassRoom> room(m_f.room.get());
    auto *pens = window->findChild<WidgetPens *>();
    auto *board = qobject_cast<WidgetWhiteBoard *>(window->whiteBoard());
    AnimationCoursewareView *view = window->getAnimationCoursewareView();
    QVERIFY(pens != nullptr && board != nullptr && view != nullptr);
    ClassProbe::state(window->session()).materialType = 0;

    // Queued before the switch: a loop run inside the switch would handle it there.
    bool arrived = false;
    QTimer::singleShot(0, this, [&] {
        arrived = true;
        if (inside == QLatin1String("switch"))
            window->material()->switchClassMaterial(0);
        else {
            // As a kick-out does: the class closed and its window deleted.
            m_f.room->close();
            m_f.room.reset();
        }
    });
    window->material()->switchClassMaterial(1);
    QVERIFY(!arrived);
    auto *refresh = m_f.room->findChild<QDialog *>(QStringLiteral("dialogRefresh"));
    QVERIFY(refresh != nullptr);
    QVERIFY(refresh->isVisible());
    QPointer<QDialog> refreshAlive(refresh);
    // Asked again while it is up: still one.
    emit window->material()->windowRefreshRequested();
    QCOMPARE(m_f.room->findChildren<QDialog *>(QStringLiteral("dialogRefresh")).size(), 1);

    QTRY_VERIFY(arrived);
    QTRY_VERIFY_WITH_TIMEOUT(refreshAlive.isNull(), 5000);
    if (inside == QLatin1String("close")) {
        QVERIFY(room.isNull());
        return;
    }
    // The later switch stands: the pens draw on the board, not on the hidden courseware.
    QCOMPARE(window->session().materialType(), 0);
    QVERIFY(board->isVisible());
    QVERIFY(!view->isVisible());
    QVERIFY(
        !QObject::disconnect(pens, &WidgetPens::signal_getPenType, view, &AnimationCoursewareView::slot_getPenType));
    QVERIFY(QObject::disconnect(pens, &WidgetPens::signal_getPenType, board, &WidgetWhiteBoard::slot_getPenType));
}

void TestClassPresence::ownOutageTellsNoLeave_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("heardAgain");
    // Heard again only once the link is back, as a member who was there all along is: she answers this side's
    // announcement, or announces herself once her own link is back too.
    QTest::addColumn<bool>("heardAfterTheLink");
    QTest::newRow("student, teacher heard again") << "student" << true << false;
    QTest::newRow("student, teacher gone") << "student" << false << false;
    QTest::newRow("teacher, Mia heard again") << "teacher" << true << false;
    QTest::newRow("teacher, Mia gone") << "teacher" << false << false;
    QTest::newRow("student, teacher heard once the link is back") << "student" << true << true;
    QTest::newRow("teacher, Mia heard once the link is back") << "teacher" << true << true;
}

void TestClassPresence::ownOutageTellsNoLeave()
{
    QFETCH(QString, role);
    QFETCH(bool, heardAgain);
    QFETCH(bool, heardAfterTheLink);
    constexpr int kGraceMs = 200;
    ClassSession::setLeaveGraceMsForTesting(kGraceMs);
    const auto restore = qScopeGuard([] { ClassSession::setLeaveGraceMsForTesting(ClassSession::kLeaveGraceMs); });
    // A real broker: the class link is back only with both of the class's topics joined.
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    ClassWidget *window = open(role, true, broker.uri());
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(MqttImSdk::instance()->isInChannel(), kWait);
    ClassSession &session = window->session();
    const QString other = role == QLatin1String("teacher") ? kMiaUid : kTeacherUid;
    SDKEventsBus *engine = session.engineEvents();
    MqttImSdk *presence = session.mqtt();
    WidgetVideoItem *tile = window->getVideoItemList()->getItemByUid(other);
    QVERIFY(tile != nullptr);
    const auto alert = [tile] { return tile->findChild<QLabel *>(QStringLiteral("labelAlertMsg"))->text(); };
    emit engine->signal_onUserJoined(other);
    QVERIFY(tile->isJoined());
    QCOMPARE(alert(), QString());

    // The own class link goes down (no reconnect comes during the test): the engine and the presence both say
    // the other left, as they do when this side is cut off.
    ClassTransportUpkeep *upkeep = session.transportUpkeep();
    upkeep->setRetryDelayMs(24 * 3600 * 1000);
    upkeep->mqttConnectionLost(QStringLiteral("cut off in the test"));
    QVERIFY(!upkeep->isClassLinkUp());
    emit engine->signal_onUserLeaved(other);
    emit presence->signal_channelUserLeaved(other);
    emit engine->signal_onUserLeaved(other);
    QCOMPARE(alert(), QString());
    QVERIFY(tile->isJoined());
    QVERIFY(session.members().member(other).joined);
    if (heardAgain && !heardAfterTheLink) {
        emit engine->signal_onUserJoined(other);
        emit presence->signal_channelUserJoined(other);
    }
    QSignalSpy presenceLeft(&session, &ClassSession::presenceLeft);
    QSignalSpy engineLeft(&session, &ClassSession::engineUserLeft);
    m_f.sent->clear();

    // The link back: a member heard again (before it or right after) stays as it was, never taken out of the class
    // and back nor sent the class again; one that is still gone once the grace is over is shown gone then.
    upkeep->mqttChannelJoined();
    QVERIFY(upkeep->isClassLinkUp());
    if (heardAfterTheLink) {
        emit presence->signal_channelUserJoined(other);
        emit engine->signal_onUserJoined(other);
    }
    // A timer started after the grace's, and longer: once it ran, the grace is over.
    bool past = false;
    QTimer::singleShot(2 * kGraceMs, this, [&past] { past = true; });
    QTRY_VERIFY_WITH_TIMEOUT(past, kWait);
    QCOMPARE(tile->isJoined(), heardAgain);
    QCOMPARE(session.members().member(other).joined, heardAgain);
    if (heardAgain) {
        QCOMPARE(alert(), QString());
        QCOMPARE(presenceLeft.count() + engineLeft.count(), 0);
        // Her presence had said she left: she may have come back meanwhile with an empty board, so the teacher
        // tells her the class again (without showing her leave).
        if (role == QLatin1String("teacher"))
            QTRY_VERIFY_WITH_TIMEOUT(!ofType(*m_f.sent, 103).isEmpty(), kWait);
    } else {
        QVERIFY2(alert().endsWith(Translatelanguage::instance()->translate(QStringLiteral("alreadyleftclassroom"), 0)),
            qPrintable(alert()));
    }

    // With the link up a leave is shown at once.
    if (heardAgain) {
        emit engine->signal_onUserLeaved(other);
        QVERIFY(!tile->isJoined());
        QVERIFY(!alert().isEmpty());
    }
}

void TestClassPresence::willsOfAStoppingBrokerTellNoLeave_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("then"); // what follows the other's will: "link lost", "back", or nothing
    QTest::newRow("student, the broker stops") << "student"
                                               << "link lost";
    QTest::newRow("teacher, the broker stops") << "teacher"
                                               << "link lost";
    QTest::newRow("teacher, Mia back within the grace") << "teacher"
                                                        << "back";
    QTest::newRow("teacher, Mia really gone") << "teacher" << QString();
}

void TestClassPresence::willsOfAStoppingBrokerTellNoLeave()
{
    QFETCH(QString, role);
    QFETCH(QString, then);
    ClassSession::setLeaveGraceMsForTesting(1);
    const auto restore = qScopeGuard([] { ClassSession::setLeaveGraceMsForTesting(ClassSession::kLeaveGraceMs); });
    // A real broker: the will comes while the class's own link is up, which a broker it cannot reach is not.
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    ClassWidget *window = open(role, true, broker.uri());
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(MqttImSdk::instance()->isInChannel(), kWait);
    ClassSession &session = window->session();
    const QString other = role == QLatin1String("teacher") ? kMiaUid : kTeacherUid;
    WidgetVideoItem *tile = window->getVideoItemList()->getItemByUid(other);
    QVERIFY(tile != nullptr);
    const auto alert = [tile] { return tile->findChild<QLabel *>(QStringLiteral("labelAlertMsg"))->text(); };
    emit session.engineEvents()->signal_onUserJoined(other);
    QVERIFY(tile->isJoined());
    ClassTransportUpkeep *upkeep = session.transportUpkeep();
    upkeep->setRetryDelayMs(24 * 3600 * 1000);

    // The other's will, with the link still up: nothing shows at once.
    MessageCapture log;
    emit session.mqtt()->signal_channelUserLeaved(other);
    QCOMPARE(alert(), QString());
    QVERIFY(tile->isJoined());
    if (then == QLatin1String("link lost")) {
        // The stopping broker closes this side's connection right after: the will tells of the broker.
        upkeep->mqttConnectionLost(QStringLiteral("the broker stopped"));
        QTRY_VERIFY(log.contains(QStringLiteral("leave of %1 is held").arg(other)));
        QCOMPARE(alert(), QString());
        QVERIFY(tile->isJoined());
        // Back on a new broker, the other is heard again: nothing was ever shown gone.
        emit session.mqtt()->signal_channelUserJoined(other);
        upkeep->mqttChannelJoined();
        QCOMPARE(alert(), QString());
        QVERIFY(tile->isJoined());
    } else if (then == QLatin1String("back")) {
        emit session.mqtt()->signal_channelUserAnnounced(other);
        // A timer started after the grace's, and longer: once it ran, the grace is over.
        bool past = false;
        QTimer::singleShot(5, this, [&past] { past = true; });
        QTRY_VERIFY(past);
        QCOMPARE(alert(), QString());
        QVERIFY(tile->isJoined());
    } else {
        // Nothing follows: the member is really gone, and shown so.
        QTRY_VERIFY(!tile->isJoined());
        QVERIFY(alert().endsWith(Translatelanguage::instance()->translate(QStringLiteral("alreadyleftclassroom"), 0)));
    }
}

void TestClassPresence::missedCatchUpGoesAgain_data()
{
    QTest::addColumn<QString>("how"); // what becomes of the sends of Mia's catch-up
    QTest::newRow("taken by the broker") << "taken";
    QTest::newRow("the link is lost") << "link lost";
    QTest::newRow("the broker refuses one") << "refused";
}

void TestClassPresence::missedCatchUpGoesAgain()
{
    QFETCH(QString, how);
    // A two-page lesson on the test's server, so that the teacher's board has pages to catch Mia up on.
    ClassInfoEntity info = sampleClass();
    QTemporaryDir files;
    const QString pdfPath = files.filePath(QStringLiteral("lesson.pdf"));
    QFile pdf(pdfPath);
    QVERIFY(writeTestPdf(pdfPath, QVector<QSizeF>(2, QSizeF(600, 400))) && pdf.open(QIODevice::ReadOnly));
    m_f.server->reply(QStringLiteral("/files/lesson.pdf"), HttpCannedAnswer::file(pdf.readAll()));
    info.material.mid = QStringLiteral("701");
    info.material.mainurl = m_f.server->url(QStringLiteral("/files/lesson.pdf"));
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    // Nothing kept from an earlier row.
    QFile::remove(BoardKeeper::pathFor(kClassId, kTeacherUid));
    ClassWidget *window = m_f.open<ClassWidget>(info);
    QVERIFY(window != nullptr);
    ClassSession &session = window->session();
    auto *board = qobject_cast<WidgetWhiteBoard *>(window->whiteBoard());
    QVERIFY(board != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(board->pageCount() > 0, kWait);
    TestServices::clock().stop();
    m_f.sent->clear();
    auto *line = new DrawCurveUnit(3, Qt::red, kTeacherUid, false);
    line->appendPoint(QPoint(100, 100));
    line->appendPoint(QPoint(900, 900));
    board->board().addUnit(0, line);
    SendAndReceiveMsg *dispatcher = SendAndReceiveMsg::instance();
    // The teacher's greeting, the page's erase and the line (whole, or in parts for members of an older version).
    const auto boardMessages
        = [this] { return ofType(*m_f.sent, 303) + ofType(*m_f.sent, 305) + ofType(*m_f.sent, 300); };
    const auto boardSends = [&boardMessages] { return int(boardMessages().size()); };
    const auto answerThese = [dispatcher](const QList<SentMessage> &messages, bool taken) {
        for (const SentMessage &m : messages) {
            if (m.token < 0)
                continue;
            if (taken)
                dispatcher->slot_mqtt_sendMsgSuccess(m.token);
            else
                dispatcher->slot_mqtt_sendMsgFailure(m.token, 0x87, QStringLiteral("Not authorized"));
        }
    };
    const auto answer = [&](bool taken) { answerThese(boardMessages(), taken); };

    // The link goes as her catch-up goes out: its sends are refused, and the class's topics are not joined.
    if (how == QLatin1String("link lost"))
        *m_f.sendsRefused = true;
    emit session.presenceJoined(kMiaUid);
    // Her board (none here) does not answer the greeting: the page goes as to an older board.
    if (how == QLatin1String("link lost")) {
        QCOMPARE(boardSends(), 1);
    } else {
        TestServices::clock().advance(BoardCatchUp::kAnswerMs);
        QTRY_COMPARE_WITH_TIMEOUT(boardSends(), 3, kWait);
    }
    if (how == QLatin1String("link lost"))
        *m_f.classJoined = false;
    // What goes from here on is counted anew (a missed catch-up may go again at once, the pacer's interval over).
    const QList<SentMessage> firstRun = boardMessages();
    if (how != QLatin1String("taken"))
        m_f.sent->clear();
    answerThese(firstRun, how == QLatin1String("taken"));
    // The refusals of sends not queued come in the next turn of the event loop.
    QCoreApplication::processEvents();

    if (how == QLatin1String("taken")) {
        // Caught up: her next answer (this client announcing itself after a reconnect) sends nothing.
        m_f.sent->clear();
        emit session.presenceJoined(kMiaUid);
        TestServices::clock().advance(ClassNewcomers::kPresenceCatchUpMs);
        QTest::qWait(50);
        QCOMPARE(boardSends(), 0);
        QCOMPARE(m_f.room->presenceCatchUps().waitingCount(), 0);
        return;
    }
    // Missed: it goes again in the pacer's next turn, once the class's topics are joined.
    TestServices::clock().advance(ClassNewcomers::kPresenceCatchUpMs);
    if (how == QLatin1String("link lost")) {
        QTest::qWait(50);
        QCOMPARE(boardSends(), 0);
        *m_f.sendsRefused = false;
        *m_f.classJoined = true;
        emit session.classTopicsJoined();
        TestServices::clock().advance(ClassNewcomers::kPresenceCatchUpMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(boardSends(), 1, kWait);
    TestServices::clock().advance(BoardCatchUp::kAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(boardSends(), 3, kWait);
    QCOMPARE(boardMessages().last().peer, kMiaUid);
    QCOMPARE(ofType(*m_f.sent, 103).size(), 1);
    // Taken now: she counts as caught up, and her next answer sends nothing.
    answer(true);
    m_f.sent->clear();
    emit session.presenceJoined(kMiaUid);
    TestServices::clock().advance(ClassNewcomers::kPresenceCatchUpMs);
    QTest::qWait(50);
    QCOMPARE(boardSends(), 0);
}

PELTO_QTEST_MAIN(TestClassPresence)
#include "tst_classpresence.moc"
