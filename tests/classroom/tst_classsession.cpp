// The class session without any window: made without asking the server anything, the class record it
// accepts (and the server's clock asked for then), the class's messages reaching its signals from the broker in the
// order they came (and only from those allowed to send them), the boards' messages heard through the session's
// inbox while its class is open, the praise's two steps, the clocks' view signals on the fake clock, the roster's
// release, what a member back in the teacher's class gets, and a student's boards outliving her session for the
// class's next.
#include "classroom/ClassBoards.h"
#include "classroom/ClassNewcomers.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTimers.h"
#include "core/Translatelanguage.h"
#include "net/EntityNetworkReplyHolder.h"
#include "protocol/dispatch/MsgTransports.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/AppContext.h"
#include "session/UserListRoster.h"
#include "signal/MqttImSdk.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/DrawCurveUnit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace pelto::test;

namespace {

const QString kClassId = QStringLiteral("50061");
const QString kTeacherUid = QStringLiteral("9001");
const QString kMiaUid = QStringLiteral("1001");
const QString kLeoUid = QStringLiteral("1002");
constexpr qint64 kBegin = 1700000000;
// Paho's asynchronous client sometimes stalls for about a second; never assert a latency.
constexpr int kWait = 30000;

ClassInfoEntity classInfo(const QString &classId = kClassId)
{
    ClassInfoEntity info;
    info.class_id = classId;
    info.begin_time = QString::number(kBegin);
    info.teacher.tid = kTeacherUid;
    return info;
}

Utility::UserInfo member(const QString &uid, int type)
{
    Utility::UserInfo info;
    info.uid = uid;
    info.name = uid;
    info.type = type;
    return info;
}

// The dispatcher's peer messages as "<destination> <type>", in order; every publish is taken.
class PeerSends final : public MsgTransports
{
public:
    // bytes: when given, the bytes published to each destination, and each publish is answered as taken by the
    // broker in the next turn of the event loop.
    explicit PeerSends(QStringList *sent, QHash<QString, qint64> *bytes = nullptr)
        : m_sent(sent)
        , m_bytes(bytes)
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &text) override
    {
        const QJsonObject envelope = QJsonDocument::fromJson(text.toUtf8()).object();
        *m_sent << QStringLiteral("class ") + QString::number(envelope.value(QLatin1String("type")).toInt());
        return 1;
    }
    int mqttSendPeerMsg(const QString &destination, const QString &text) override
    {
        const QJsonObject envelope = QJsonDocument::fromJson(text.toUtf8()).object();
        *m_sent << destination + QLatin1Char(' ') + QString::number(envelope.value(QLatin1String("type")).toInt());
        const int token = ++m_lastToken;
        if (m_bytes) {
            (*m_bytes)[destination] += text.toUtf8().size();
            QMetaObject::invokeMethod(
                qApp, [token] { SendAndReceiveMsg::instance()->slot_mqtt_sendMsgSuccess(token); },
                Qt::QueuedConnection);
        }
        return token;
    }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }

private:
    QStringList *m_sent;
    QHash<QString, qint64> *m_bytes;
    int m_lastToken = 1000;
};

} // namespace

class TestClassSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void serverClockAskedWhenTheClassOpens();
    void openClassTakesDecimalIdsOnly_data();
    void openClassTakesDecimalIdsOnly();
    void classFactsFromTheRecordAndTheMaker_data();
    void classFactsFromTheRecordAndTheMaker();
    void messagesReachTheSessionInOrder();
    void inboxHearsTheOpenClassOnly();
    void praiseReportsOwnBeforeShowing_data();
    void praiseReportsOwnBeforeShowing();
    void teacherClockSignals();
    void studentClockSignals();
    void rosterReleased();
    void newcomerCaughtUpWithoutWindow_data();
    void newcomerCaughtUpWithoutWindow();
    void theBoardsShareOneAllowance();
    void theBoardsTakeTheClassMessages_data();
    void theBoardsTakeTheClassMessages();
    void theBoardSendsItsOwnChanges();
    void aLeaveEndsTheMembersCatchUp();
    void boardsKeptForTheStudentsNextSession_data();
    void boardsKeptForTheStudentsNextSession();

private:
    // The local API server, with an empty success for every call.
    void startServer();
    // A session of the role for the class, its members in the roster and the dispatcher's class.
    std::unique_ptr<ClassSession> openSession(ClassRole role);
    void fillRoster(bool student);
    // Both boards of the teacher's session in the class, each holding strokes of 500 points, more than the broker
    // lets one member send at once.
    void fillBoards(ClassSession &session);

    std::unique_ptr<LocalHttpServer> m_server;
    UserList m_roster;
};

void TestClassSession::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    pelto::test::trustTestCa();
}

void TestClassSession::init()
{
    TestServices::clock().set(kBegin * 1000);
}

void TestClassSession::startServer()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
    m_server->setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{}})");
    });
}

void TestClassSession::cleanup()
{
    SendAndReceiveMsg::instance()->clearClassMembers();
    m_roster.clear();
    AppContext::instance()->resetClassState();
    ClassBoards::forgetKept();
    m_server.reset();
    TestDevConfig::reset();
    TestServices::clock().followSystem();
}

void TestClassSession::fillRoster(bool student)
{
    m_roster.append(member(kTeacherUid, UserList::kTeacherType));
    m_roster.append(member(kMiaUid, UserList::kStudentType));
    m_roster.append(member(kLeoUid, UserList::kStudentType));
    m_roster.setTeacherIdx(0);
    m_roster.setCurUserIdx(student ? 1 : 0);
}

std::unique_ptr<ClassSession> TestClassSession::openSession(ClassRole role)
{
    const bool student = role == ClassRole::Student;
    startServer();
    useServerRole(m_server->baseUrl(), student ? QStringLiteral("student") : QStringLiteral("teacher"),
        student ? kMiaUid : kTeacherUid);
    fillRoster(student);
    auto session = std::make_unique<ClassSession>(role, ClassServices::program());
    session->connectMessages();
    if (!session->openClass(classInfo()))
        return nullptr;
    session->setRoster(&m_roster);
    SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacherUid, {kTeacherUid, kMiaUid, kLeoUid});
    return session;
}

void TestClassSession::serverClockAskedWhenTheClassOpens()
{
    // No server yet: a session is made, and told its roster, without a request.
    ClassSession session(ClassRole::Teacher, ClassServices::program());
    QVERIFY(!ClassProbe::state(session).serverTimeReply);
    startServer();
    m_server->reply(QStringLiteral("/PTV1/Time/now"), HttpCannedAnswer::json(R"({"errorCode":200,"data":{
        "client_local_ts":1699999999800,"server_local_ts":1700000004000,"server_delay":100}})"));
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), kTeacherUid);
    TestServices::clock().set(1700000000000);
    QVERIFY(session.openClass(classInfo()));
    // The answer sets the offset the class's clocks follow; it was asked for once.
    QTRY_COMPARE_WITH_TIMEOUT(ClassProbe::state(session).serverTimeOffsetMs, qint64(4050), 10000);
    QCOMPARE(m_server->requests(QStringLiteral("/PTV1/Time/now")).size(), 1);
}

void TestClassSession::openClassTakesDecimalIdsOnly_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<bool>("taken");
    QTest::newRow("decimal") << "50061" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("a topic level") << "50061/#" << false;
    QTest::newRow("a path") << "../50061" << false;
    QTest::newRow("full-width digits") << QStringLiteral("５００６１") << false;
    QTest::newRow("21 digits") << QString(21, QLatin1Char('1')) << false;
}

void TestClassSession::openClassTakesDecimalIdsOnly()
{
    QFETCH(QString, classId);
    QFETCH(bool, taken);
    startServer();
    useServerRole(m_server->baseUrl(), QStringLiteral("teacher"), kTeacherUid);
    ClassSession session(ClassRole::Teacher, ClassServices::program());
    QVERIFY(session.isTeacher() && !session.isStudent());
    MessageCapture capture;
    QCOMPARE(session.openClass(classInfo(classId)), taken);
    QCOMPARE(session.classId(), taken ? classId : QString());
    QCOMPARE(ClassProbe::state(session).runData != nullptr, taken);
    QCOMPARE(!capture.messages(QtCriticalMsg).filter(QStringLiteral("Start Class refused")).isEmpty(), !taken);
}

void TestClassSession::classFactsFromTheRecordAndTheMaker_data()
{
    QTest::addColumn<bool>("h5");
    QTest::addColumn<int>("keptPage");
    QTest::addColumn<int>("goBackTo");
    QTest::newRow("board, nothing kept") << false << 0 << 0;
    QTest::newRow("board, page 5 kept") << false << 5 << 5;
    QTest::newRow("courseware, the first page kept") << true << 1 << 0;
    QTest::newRow("courseware, page 3 kept") << true << 3 << 3;
}

// The material, the offset and the page to go back to come from the class record and its maker; the page shown
// and the material switched are the session's, announced once per change, and a re-entry's page is kept only once
// the class is back on it.
void TestClassSession::classFactsFromTheRecordAndTheMaker()
{
    QFETCH(bool, h5);
    QFETCH(int, keptPage);
    QFETCH(int, goBackTo);
    ClassSession session(ClassRole::Teacher, ClassServices::program());
    ClassInfoEntity info = classInfo();
    if (h5)
        info.material.animation_course.main_url = QStringLiteral("https://127.0.0.1:1/lesson.zip");
    session.setArrival({-7250, keptPage});
    // No server: the clock's question fails, and the maker's offset stays.
    useServerRole(QStringLiteral("https://127.0.0.1:1"), QStringLiteral("teacher"), kTeacherUid);
    QVERIFY(session.openClass(info));
    QCOMPARE(session.materialType(), h5 ? 1 : 0);
    QCOMPARE(session.showsCourseware(), h5);
    QCOMPARE(session.serverOffsetMs(), qint64(-7250));
    QCOMPARE(session.serverNowMs(), kBegin * 1000 - 7250);
    QCOMPARE(session.pageToGoBackTo(), goBackTo);

    QSignalSpy pages(&session, &ClassSession::currentPageChanged);
    QSignalSpy kept(&session, &ClassSession::pageToKeepChanged);
    QSignalSpy materials(&session, &ClassSession::materialTypeChanged);
    // The first page a re-entry shows is not kept; the page it goes back to is.
    session.pageShown(1, false);
    QCOMPARE(session.currentPage(), 1);
    QCOMPARE(kept.size(), 0);
    session.pageShown(4, true);
    QCOMPARE(session.currentPage(), 4);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first(), (QList<QVariant> {kClassId, h5 ? 1 : 0, 4}));
    QCOMPARE(session.pageToGoBackTo(), 0);

    // A switch to the other material is told once; the same material again or an unknown kind is nothing.
    const int other = h5 ? 0 : 1;
    session.showMaterial(other);
    session.showMaterial(other);
    session.showMaterial(7);
    QCOMPARE(materials.size(), 1);
    QCOMPARE(materials.first().at(0).toInt(), other);
    QCOMPARE(session.materialType(), other);
    session.pageShown(2, true);
    QCOMPARE(kept.last(), (QList<QVariant> {kClassId, other, 2}));
}

// The teacher's commands come from the broker through the transport, as in class. The first one runs an event loop of
// its own (as a modal box does): the commands that waited with it, and those sent while it runs, still reach the
// session one at a time in the order the teacher sent them, and a command from a student reaches it not at all.
void TestClassSession::messagesReachTheSessionInOrder()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    std::unique_ptr<ClassSession> session = openSession(ClassRole::Student);
    QVERIFY(session);
    MqttImSdk *mqtt = MqttImSdk::instance();
    const auto leave = qScopeGuard([mqtt] {
        mqtt->destroyClient();
        TestServices::reset<MqttImSdk>();
    });
    TestDevConfig::setDevConfigValue(QStringLiteral("mqtt"), broker.uri());
    mqtt->init(kMiaUid);
    QSignalSpy loggedIn(mqtt, &MqttImSdk::signal_loginSuccess);
    mqtt->login(kClassId, kMiaUid, QStringLiteral("cookie"));
    QTRY_COMPARE_WITH_TIMEOUT(loggedIn.count(), 1, kWait);
    QSignalSpy joined(mqtt, &MqttImSdk::signal_joinChannelSuccess);
    mqtt->joinChannel(kClassId, kMiaUid);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);
    MqttTestPeer teacher(QStringLiteral("client_teacher_") + kTeacherUid);
    QVERIFY2(teacher.connectTo(broker.uri()), qPrintable(teacher.errorString()));
    const QString classTopic = QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);

    SendAndReceiveMsg *msg = SendAndReceiveMsg::instance();
    SharingDesktop sharing;
    sharing.classid = kClassId;
    sharing.status = 1;
    SharingDesktop sharingOff = sharing;
    sharingOff.status = 0;
    FunctionControl control;
    control.classid = kClassId;
    control.uid = kMiaUid;
    HighlightPerson highlight;
    highlight.classid = kClassId;
    highlight.uid = kLeoUid;
    const auto send = [&](const QString &text) { QVERIFY(teacher.publish(classTopic, text.toUtf8())); };

    QStringList seen;
    const int expected = 4;
    connect(session.get(), &ClassSession::sharingDesktopReceived, this,
        [&](const ImMsgInfo &info, const SharingDesktop &data) {
            seen << QStringLiteral("401 %1 %2").arg(info.uid).arg(data.status);
            if (data.status != 1)
                return;
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                send(msg->packMsg(control, MessageType::FunctionControl, kTeacherUid));
                send(msg->packMsg(sharingOff, MessageType::ShareingDesktop, kTeacherUid));
            });
            QTimer poll;
            connect(&poll, &QTimer::timeout, &loop, [&] {
                if (seen.size() == expected)
                    loop.quit();
            });
            poll.start(10);
            QTimer::singleShot(kWait, &loop, &QEventLoop::quit);
            loop.exec();
        });
    connect(session.get(), &ClassSession::functionControlReceived, this,
        [&](const ImMsgInfo &info, const FunctionControl &) { seen << QStringLiteral("402 %1").arg(info.uid); });
    connect(session.get(), &ClassSession::highlightPersonReceived, this,
        [&](const ImMsgInfo &, const HighlightPerson &data) { seen << QStringLiteral("404 %1").arg(data.uid); });

    // The first three wait in the transport's inbox together before any is handed on.
    const qint64 before = mqtt->inbox().arrived();
    send(msg->packMsg(sharing, MessageType::ShareingDesktop, kTeacherUid));
    // A teacher's command from a student is dropped before it reaches the class.
    send(msg->packMsg(control, MessageType::FunctionControl, kLeoUid));
    send(msg->packMsg(highlight, MessageType::HighlightPerson, kTeacherUid));
    const QDeadlineTimer deadline(kWait);
    while (mqtt->inbox().arrived() < before + 3 && !deadline.hasExpired())
        QThread::msleep(5);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), expected, kWait);
    QCOMPARE(seen,
        QStringList({QStringLiteral("401 9001 1"), QStringLiteral("404 1002"), QStringLiteral("402 9001"),
            QStringLiteral("401 9001 0")}));
}

void TestClassSession::inboxHearsTheOpenClassOnly()
{
    startServer();
    useServerRole(m_server->baseUrl(), QStringLiteral("student"), kMiaUid);
    ClassSession session(ClassRole::Student, ClassServices::program());
    session.connectMessages();
    QStringList heard;
    connect(&session.inbox(), &ClassInbox::newDrawReceived, this,
        [&heard](const ImMsgInfo &info, const DrawUnitEntity &unit) {
            heard << QStringLiteral("%1 page %2").arg(info.uid).arg(unit.page);
        });
    const auto stroke = [](int page) {
        DrawUnitEntity unit;
        unit.classid = kClassId;
        unit.page = page;
        emit SendAndReceiveMsg::instance()->signal_receiveNewDrawMsg(ImMsgInfo {kLeoUid}, unit);
    };

    // Before the class opens the boards hear nothing; while it is open, each message as it comes; once it is
    // left, nothing again.
    stroke(1);
    QVERIFY(session.openClass(classInfo()));
    stroke(2);
    QCOMPARE(heard, QStringList({QStringLiteral("1002 page 2")}));
    session.closeClass();
    stroke(3);
    QCOMPARE(heard, QStringList({QStringLiteral("1002 page 2")}));
}

void TestClassSession::praiseReportsOwnBeforeShowing_data()
{
    QTest::addColumn<QString>("praised");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("me") << kMiaUid << QStringList({QStringLiteral("own 9001"), QStringLiteral("shown 1001")});
    QTest::newRow("a classmate") << kLeoUid << QStringList({QStringLiteral("shown 1002")});
    QTest::newRow("someone outside the class") << QStringLiteral("4711") << QStringList();
}

void TestClassSession::praiseReportsOwnBeforeShowing()
{
    QFETCH(QString, praised);
    QFETCH(QStringList, steps);
    std::unique_ptr<ClassSession> session = openSession(ClassRole::Student);
    QVERIFY(session);
    QStringList seen;
    connect(session.get(), &ClassSession::ownPraiseReceived, this,
        [&](const QString &teacherUid) { seen << QStringLiteral("own ") + teacherUid; });
    connect(session.get(), &ClassSession::memberPraised, this,
        [&](const Utility::UserInfo &who) { seen << QStringLiteral("shown ") + who.uid; });
    EncourageMessage praise;
    praise.classid = kClassId;
    praise.type = 1;
    praise.uid = praised;
    SendAndReceiveMsg *msg = SendAndReceiveMsg::instance();
    msg->receiveMsg(msg->packMsg(praise, MessageType::Encourage, kTeacherUid));
    QCOMPARE(seen, steps);
}

void TestClassSession::teacherClockSignals()
{
    std::unique_ptr<ClassSession> session = openSession(ClassRole::Teacher);
    QVERIFY(session);
    ClassTimers *timers = session->timers();
    QSignalSpy countdown(session.get(), &ClassSession::startCountdownChanged);
    QSignalSpy started(session.get(), &ClassSession::classClockStarted);
    QSignalSpy progress(session.get(), &ClassSession::classProgressChanged);
    QSignalSpy finished(session.get(), &ClassSession::classFinishedNotice);

    // Ten minutes before the class the clock counts down to it.
    TestServices::clock().set((kBegin - 600) * 1000);
    timers->updateTchTime();
    QCOMPARE(countdown.size(), 1);
    QVERIFY2(countdown.first().first().toString().startsWith(QStringLiteral(" This class will start in ")),
        qPrintable(countdown.first().first().toString()));
    QCOMPARE(started.size(), 0);

    // Once begun the clock shows the class bar.
    TestServices::clock().set((kBegin + 5) * 1000);
    timers->updateTchTime();
    QCOMPARE(started.size(), 1);

    // The bar turns near the end, stops at the class length, and the notice comes once past it.
    ClassProbe::state(*session).realBeginTime = kBegin;
    TestServices::clock().set((kBegin + 1490) * 1000);
    timers->recordClassNowTime();
    QCOMPARE(progress.last(), QVariantList({1490, true}));
    ClassProbe::clocks(*session).classDuration = ClassTimers::kFinishNoticeSeconds + 1;
    TestServices::clock().set((kBegin + 1700) * 1000);
    timers->recordClassNowTime();
    timers->recordClassNowTime();
    QCOMPARE(progress.last(), QVariantList({ClassSession::kClassSeconds, true}));
    QCOMPARE(finished.size(), 1);
}

void TestClassSession::studentClockSignals()
{
    AppContext::instance()->setShowLateCountDown(1);
    AppContext::instance()->setLateLimitTime(120);
    std::unique_ptr<ClassSession> session = openSession(ClassRole::Student);
    QVERIFY(session);
    ClassTimers *timers = session->timers();
    QSignalSpy beijing(session.get(), &ClassSession::beijingClockChanged);
    QSignalSpy over(session.get(), &ClassSession::studentClassOver);
    QSignalSpy countdown(session.get(), &ClassSession::teacherCountdownChanged);
    QSignalSpy countdownText(session.get(), &ClassSession::teacherCountdownTextChanged);
    QSignalSpy alert(session.get(), &ClassSession::teacherAlert);

    // The student's Beijing clock shows nothing.
    timers->startBeijingClock();
    QCOMPARE(beijing.last().first().toString(), QString());
    QVERIFY(!timers->beijingClockTimer.isActive());

    // The late count-down runs on the teacher's tile while the teacher is away.
    TestServices::clock().set((kBegin + 1) * 1000);
    timers->startLateCountdown();
    timers->updateDownCount();
    timers->updateDownCount();
    QCOMPARE(countdownText.first().first().toString(),
        Translatelanguage::instance()->translate(QStringLiteral("coursewillcancel"), 0));
    QCOMPARE(countdown.last(), QVariantList({118, true}));
    // A cancelled class clears it and says so.
    timers->classCancel();
    QCOMPARE(countdown.last(), QVariantList({0, false}));
    QCOMPARE(alert.size(), 1);
    QCOMPARE(
        alert.first().first().toString(), Translatelanguage::instance()->translate(QStringLiteral("classcanceled"), 0));

    // The reminder comes only once the class time is over.
    timers->updateStuTime();
    QCOMPARE(over.size(), 0);
    TestServices::clock().set((kBegin + ClassSession::kClassSeconds) * 1000);
    timers->updateStuTime();
    QCOMPARE(over.size(), 1);
}

void TestClassSession::rosterReleased()
{
    fillRoster(true);
    auto session = std::make_unique<ClassSession>(ClassRole::Student, ClassServices::program());
    session->setRoster(&m_roster);
    ClassProbe::state(*session).imRoster = new UserListRoster(&m_roster, session.get());
    QSignalSpy released(session.get(), &ClassSession::rosterReleased);
    session->releaseRoster();
    QCOMPARE(released.size(), 1);
    QVERIFY(session->roster() == nullptr);
    QVERIFY(session->findChildren<UserListRoster *>().isEmpty());
}

void TestClassSession::newcomerCaughtUpWithoutWindow_data()
{
    QTest::addColumn<bool>("boardShown");
    QTest::newRow("the board's view shows it") << true;
    QTest::newRow("the material is not shown yet") << false;
}

// What a member back in the teacher's class gets is the session's to decide, with no window made: her announcement
// is answered with this side's presence and the class's state, to her alone, then the shown board's catch-up; more
// announcements within the pace fold into one; once caught up, her answer to this side's own announcement starts
// nothing again.
void TestClassSession::newcomerCaughtUpWithoutWindow()
{
    QFETCH(bool, boardShown);
    auto session = openSession(ClassRole::Teacher);
    QVERIFY(session);
    QStringList sent;
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<PeerSends>(&sent));
    BoardModel &board = session->boards().whiteBoard();
    board.setSurfaceSize(QSize(1000, 500));
    auto *unit = new DrawCurveUnit(3, Qt::red, kTeacherUid, false);
    unit->appendPoint(QPoint(100, 100));
    unit->appendPoint(QPoint(200, 150));
    unit->setUnitId(UnitId {7, -1});
    board.addUnit(0, unit);

    ClassNewcomers::Window window;
    window.hasMode = [] { return true; };
    window.inClass = [] { return true; };
    window.isMember = [this](const QString &uid) { return uid != kTeacherUid && m_roster.contains(uid); };
    QStringList told;
    ClassNewcomers::Teaching teaching;
    teaching.tellState = [&told](const QString &uid) { told << uid; };
    teaching.boardShown = [boardShown](bool courseware) { return boardShown && !courseware; };
    ClassNewcomers &newcomers = session->newcomers();
    newcomers.setWindow(window);
    newcomers.setTeaching(teaching);

    emit session->presenceAnnounced(kMiaUid);
    QCOMPARE(told, QStringList {kMiaUid});
    QVERIFY(sent.contains(kMiaUid + QStringLiteral(" 103")));
    // The catch-up's greeting (a 303 of page 0) goes only from a board whose view shows it.
    QCOMPARE(sent.contains(kMiaUid + QStringLiteral(" 303")), boardShown);
    QCOMPARE(board.catchUps().isRunning(kMiaUid), boardShown);
    // Another announcement within the pace waits for its end; an outsider's starts nothing.
    emit session->presenceAnnounced(kMiaUid);
    emit session->presenceAnnounced(QStringLiteral("4242"));
    QCOMPARE(newcomers.pacer().waitingCount(), 1);
    QCOMPARE(told.size(), 1);

    // Caught up or being caught up, her answer to this side's own announcement is not a newcomer's; a classmate
    // not caught up yet answering it gets what a newcomer gets.
    newcomers.pacer().clear();
    emit session->presenceJoined(kMiaUid);
    emit session->presenceJoined(kLeoUid);
    QCOMPARE(told, (QStringList {kMiaUid, kLeoUid}));
    newcomers.setWindow({});
    newcomers.setTeaching({});
    board.stopCatchUps();
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
}

void TestClassSession::fillBoards(ClassSession &session)
{
    for (BoardModel *board : {&session.boards().whiteBoard(), &session.boards().coursewareBoard()}) {
        board->setSurfaceSize(QSize(1000, 500));
        for (int i = 0; i < 400; ++i) {
            auto *unit = new DrawCurveUnit(3, Qt::red, kTeacherUid, false);
            for (int p = 0; p < 500; ++p)
                unit->appendPoint(QPoint(100 + p % 300, 100 + i));
            unit->setUnitId(UnitId {quint64(1000 + i), -1});
            board->addUnit(0, unit);
        }
    }
}

// The broker counts what the program publishes, whichever board sends it: the catch-ups of both boards together
// send what one may.
void TestClassSession::theBoardsShareOneAllowance()
{
    auto session = openSession(ClassRole::Teacher);
    QVERIFY(session);
    QStringList sent;
    QHash<QString, qint64> bytes;
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<PeerSends>(&sent, &bytes));
    auto restore = qScopeGuard([] { SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr); });
    fillBoards(*session);
    BoardModel &white = session->boards().whiteBoard();
    BoardModel &courseware = session->boards().coursewareBoard();
    QVERIFY(white.catchUpMember(kMiaUid));
    QVERIFY(courseware.catchUpMember(kLeoUid));
    // Neither greeting is answered: once it is given up on, each board sends its units as fast as it may.
    TestServices::clock().advance(BoardCatchUp::kAnswerMs);
    QTRY_VERIFY(bytes.value(kMiaUid) + bytes.value(kLeoUid) > BoardCatchUp::kBurstBytes * 9 / 10);
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    QVERIFY2(bytes.value(kMiaUid) + bytes.value(kLeoUid) <= BoardCatchUp::kBurstBytes,
        qPrintable(QStringLiteral("%1 + %2 bytes at once").arg(bytes.value(kMiaUid)).arg(bytes.value(kLeoUid))));
    QVERIFY(white.catchUps().isRunning(kMiaUid) && courseware.catchUps().isRunning(kLeoUid));
    white.stopCatchUps();
    courseware.stopCatchUps();
}

// A student's session hands its boards to her next one, the page shown with them, while they are of its class and
// material and the class's time is not over; a teacher's boards are her file's.
void TestClassSession::boardsKeptForTheStudentsNextSession_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<bool>("sameClass");
    QTest::addColumn<bool>("classOver");
    QTest::newRow("student, the class again") << true << true << false;
    QTest::newRow("student, another class") << true << false << false;
    QTest::newRow("student, after the class's time") << true << true << true;
    QTest::newRow("teacher") << false << true << false;
}

void TestClassSession::boardsKeptForTheStudentsNextSession()
{
    QFETCH(bool, student);
    QFETCH(bool, sameClass);
    QFETCH(bool, classOver);
    const ClassRole role = student ? ClassRole::Student : ClassRole::Teacher;
    auto session = openSession(role);
    QVERIFY(session);
    fillBoards(*session);
    session->boards().whiteBoard().setCurrentPage(2);
    if (classOver)
        emit session->classProgressChanged(ClassSession::kClassSeconds, true);
    const BoardModel *white = &session->boards().whiteBoard();
    session.reset();

    ClassSession next(role, ClassServices::program());
    ClassInfoEntity info = classInfo();
    if (!sameClass)
        info.class_id = QStringLiteral("88001");
    QVERIFY(next.openClass(info));
    const bool keeps = student && sameClass && !classOver;
    if (keeps)
        QCOMPARE(&next.boards().whiteBoard(), white);
    QCOMPARE(next.boards().whiteBoard().pageUnits(0).size(), keeps ? 400 : 0);
    QCOMPARE(next.boards().coursewareBoard().pageUnits(0).size(), keeps ? 400 : 0);
    QCOMPARE(next.boards().pageToShowFirst(), keeps ? 2 : -1);
    // Nothing of the last session stays with them: the new one's outbox, and no roster until it has one.
    QVERIFY(next.boards().whiteBoard().userList() == nullptr);
    QVERIFY(next.boards().whiteBoard().outbox() == &next.outbox());
    QVERIFY(next.boards().coursewareBoard().outbox() == &next.outbox());
}

// A member who leaves while the board is sent to her is sent nothing more of it, from either board.
void TestClassSession::aLeaveEndsTheMembersCatchUp()
{
    auto session = openSession(ClassRole::Teacher);
    QVERIFY(session);
    QStringList sent;
    QHash<QString, qint64> bytes;
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<PeerSends>(&sent, &bytes));
    auto restore = qScopeGuard([] { SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr); });
    fillBoards(*session);
    BoardModel &white = session->boards().whiteBoard();
    BoardModel &courseware = session->boards().coursewareBoard();
    QVERIFY(white.catchUpMember(kMiaUid));
    QVERIFY(courseware.catchUpMember(kMiaUid));
    QVERIFY(white.catchUpMember(kLeoUid));
    TestServices::clock().advance(BoardCatchUp::kAnswerMs);
    // Past both greetings: units go to her.
    QTRY_VERIFY(sent.filter(kMiaUid + QLatin1Char(' ')).size() > 4);

    emit session->presenceLeft(kMiaUid);
    QVERIFY(!white.catchUps().isRunning(kMiaUid));
    QVERIFY(!courseware.catchUps().isRunning(kMiaUid));
    const int toMia = int(sent.filter(kMiaUid + QLatin1Char(' ')).size());
    // Her classmate's goes on.
    const int toLeo = int(sent.filter(kLeoUid + QLatin1Char(' ')).size());
    TestServices::clock().advance(1000);
    QTRY_VERIFY(sent.filter(kLeoUid + QLatin1Char(' ')).size() > toLeo);
    QCOMPARE(int(sent.filter(kMiaUid + QLatin1Char(' ')).size()), toMia);
    QVERIFY(white.catchUps().isRunning(kLeoUid));
    white.stopCatchUps();
    courseware.stopCatchUps();
}

namespace {

// A short stroke of the author on the first page of the class's material, as the wire carries it.
DrawUnitEntity strokeOf(const QString &author, quint64 serial, const QString &classId)
{
    DrawCurveUnit unit(3, Qt::blue, author, false);
    unit.appendPoint(QPoint(100, 100));
    unit.appendPoint(QPoint(300, 200));
    unit.setUnitId(UnitId {serial, -1});
    return BoardMessages::makeEntity(unit, BoardMessages::Page {classId, QString(), 0, QSize(1000, 500)});
}

} // namespace

void TestClassSession::theBoardsTakeTheClassMessages_data()
{
    QTest::addColumn<bool>("courseware");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a classmate's stroke, the PDF shown") << false << kLeoUid << kClassId << true;
    QTest::newRow("a classmate's stroke, the courseware shown") << true << kLeoUid << kClassId << true;
    QTest::newRow("the teacher's stroke") << false << kTeacherUid << kClassId << true;
    QTest::newRow("a stroke of another class") << false << kLeoUid << QStringLiteral("4242") << false;
    QTest::newRow("a stroke from outside the class") << true << QStringLiteral("4711") << kClassId << false;
}

// The session's boards are in the class without a window: what the class sends reaches the board under the material
// shown, which checks the class and the sender before it takes anything; a member's undo takes back her stroke there.
void TestClassSession::theBoardsTakeTheClassMessages()
{
    QFETCH(bool, courseware);
    QFETCH(QString, sender);
    QFETCH(QString, classId);
    QFETCH(bool, taken);
    auto session = openSession(ClassRole::Student);
    QVERIFY(session);
    session->showMaterial(courseware ? 1 : 0);
    BoardModel &shown = courseware ? session->boards().coursewareBoard() : session->boards().whiteBoard();
    BoardModel &hidden = courseware ? session->boards().whiteBoard() : session->boards().coursewareBoard();
    for (BoardModel *board : {&shown, &hidden})
        board->setSurfaceSize(QSize(1000, 500));

    emit session->inbox().newDrawReceived(ImMsgInfo {sender}, strokeOf(sender, 5, classId));
    QCOMPARE(shown.pageUnits(0).size(), taken ? 1 : 0);
    QVERIFY(hidden.pageUnits(0).isEmpty());
    if (!taken)
        return;
    UndoDrawData undo;
    undo.classid = classId;
    undo.toPage = 1;
    undo.units = QStringLiteral("5");
    emit session->inbox().undoDrawReceived(ImMsgInfo {sender}, undo);
    QVERIFY(shown.pageUnits(0).isEmpty());
    // Once the roster goes, nothing changes the boards.
    session->releaseRoster();
    emit session->inbox().newDrawReceived(ImMsgInfo {sender}, strokeOf(sender, 6, classId));
    QVERIFY(shown.pageUnits(0).isEmpty());
}

// A board sends its own strokes, undos and erases to the class itself, through the session's outbox.
void TestClassSession::theBoardSendsItsOwnChanges()
{
    auto session = openSession(ClassRole::Student);
    QVERIFY(session);
    QStringList sent;
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<PeerSends>(&sent));
    auto restore = qScopeGuard([] { SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr); });
    BoardModel &board = session->boards().whiteBoard();
    board.setSurfaceSize(QSize(1000, 500));
    auto *unit = new DrawCurveUnit(3, Qt::red, kMiaUid, false);
    unit->appendPoint(QPoint(100, 100));
    unit->appendPoint(QPoint(200, 150));
    QVERIFY(board.fileOwnUnit(unit));
    board.undoOwn(0);
    QVERIFY(board.pageUnits(0).isEmpty());
    board.eraseOwn(0);
    const QStringList strokes = sent.filter(QRegularExpression(QStringLiteral("^class 30[05]$")));
    QCOMPARE(strokes.size(), 1);
    QCOMPARE(sent.filter(QStringLiteral("class 306")).size(), 1);
    QCOMPARE(sent.filter(QStringLiteral("class 303")).size(), 1);
}

PELTO_QTEST_MAIN(TestClassSession)
#include "tst_classsession.moc"
