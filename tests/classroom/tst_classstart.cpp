// Starting and leaving a class in the class window: the engine choice and the transports' logins by
// engine kind, the media channel join, refused ids, and the leave's heartbeat, engine and transports.
#include "classroom/ClassDemands.h"
#include "classroom/ClassRunData.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTimers.h"
#include "classroom/ClassWidget.h"
#include "classroom/TeacherNewCourseTips.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/GlobalDataMgr.h"
#include "core/Singleton.h"
#include "device/CNsLookup.h"
#include "net/HttpMgr.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/AppContext.h"
#include "session/Supervision.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/classroom/OwnClassWindow.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/LoopbackSignalling.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestClassRole.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPdf.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace pelto::test;

namespace {

// Both ids are plain decimal numbers because startClass refuses anything else, as refusedIds()
// shows. The supervision link in joinVideoChannel() spells the class id 50001 out as a literal, so
// the two must be changed together.
const QString kClassId = QStringLiteral("50001");
const QString kTeacherUid = QStringLiteral("9001");
const QString kMiaUid = QStringLiteral("1001");
// The key and the token are searched for in the captured log by engineKinds(), so each must be a
// text that no ordinary log line could contain.
const QString kMediaKey = QStringLiteral("media-key-1");
const QString kRtmToken = QStringLiteral("rtm-token-1");
// Milliseconds, an upper bound for the polling checks. A QTRY check ends as soon as its condition
// holds, so only a failing one takes the whole time.
constexpr int kWait = 5000;

// Builds the record that a class is started from. The kind in rtc_sdk_info decides the engine,
// while rtc_sdk_info_list holds the signatures by type. Without the type-5 entry the list keeps
// only the type-1 signature, so no IM signature can be found. The real begin time is not filled in
// here; tests that depend on it set it themselves.
ClassInfoEntity classInfo(int kind, bool withTencentEntry = true)
{
    ClassInfoEntity info;
    info.class_id = kClassId;
    info.begin_time = QStringLiteral("1700000000");
    info.teacher.tid = kTeacherUid;
    info.teacher.nickname = QStringLiteral("Olsen");
    ClassUserInfo mia;
    mia.sid = kMiaUid;
    mia.nickname = QStringLiteral("Mia");
    ClassUserInfo leo;
    leo.sid = QStringLiteral("1002");
    leo.nickname = QStringLiteral("Leo");
    info.students = {mia, leo};
    info.rtc_sdk_info.rtc_sdk_type = kind;
    info.rtc_sdk_info.media_key = kMediaKey;
    info.rtc_sdk_info.rtm_token = kRtmToken;
    RtcSdkInfo agora;
    agora.rtc_sdk_type = 1;
    agora.sig_key = QStringLiteral("sig-agora");
    RtcSdkInfo tencent;
    tencent.rtc_sdk_type = 5;
    tencent.sig_key = QStringLiteral("sig-tencent");
    // Two type-5 entries with different signatures show which one is taken: a lookup that kept the
    // last match would log in with sig-second instead of sig-tencent.
    RtcSdkInfo second = tencent;
    second.sig_key = QStringLiteral("sig-second");
    info.rtc_sdk_info_list
        = withTencentEntry ? QVector<RtcSdkInfo> {agora, tencent, second} : QVector<RtcSdkInfo> {agora};
    return info;
}

// Returns the first field of that name. An absent field gives an empty string, the same as an
// empty field, so compare the result with a non-empty value.
QString formField(const HttpRecordedRequest &request, const QString &name)
{
    for (const auto &field : request.formFields) {
        if (field.first == name)
            return field.second;
    }
    return QString();
}

// The loopback journals hold std::string entries; as a QStringList they can be searched with
// contains() and filter().
QStringList toList(const std::vector<std::string> &entries)
{
    QStringList out;
    for (const std::string &e : entries)
        out << QString::fromStdString(e);
    return out;
}

// Reach the state that the class timers and the video selection set in a running class.
void setHeartbeat(ClassWidget &window, int classDuration)
{
    // The session's clock fields are written directly, so a class of 2000 s needs no waiting.
    ClassProbe::clocks(window.session()).heartbeatStarted = true;
    ClassProbe::clocks(window.session()).classDuration = classDuration;
}

void select(ClassWidget &window, WidgetVideoItem *item)
{
    ClassProbe::select(*window.selection(), item);
}

} // namespace

// Qt runs init() and cleanup() around every data row, so each row gets fresh SDK singletons, a
// fresh server and empty journals. A test sets the role first, then builds the room, starts the
// class, and reads the outcome from the fake engine's journal, the loopback journals, the server's
// requests and the captured log.
class TestClassStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void engineKinds_data();
    void engineKinds();
    void joinVideoChannel_data();
    void joinVideoChannel();
    void refusedIds_data();
    void refusedIds();
    void leave_data();
    void leave();
    void teacherTipsAndDuration();
    void boardShowsTheClassPages_data();
    void boardShowsTheClassPages();

private:
    // A room with its roster filled and a class window of the role; not shown, not started.
    std::unique_ptr<WidgetClassRoom> m_room;
    // Answers the HTTP calls and records them, so tests can count the requests per path.
    std::unique_ptr<LocalHttpServer> m_server;
    // Shared with the fake engines: they write their calls to its journal as "engine:call", and
    // its results map sets what a named call returns.
    std::shared_ptr<FakeSdkScript> m_script;
    std::unique_ptr<LoopbackSignalling> m_loopback;
    std::unique_ptr<ActionEventLogFiles> m_logs;
    // Lives as long as the test object, not one row, so files written by one row are still there
    // in the next.
    QTemporaryDir m_dir;
};

// Runs once before all tests. Every name looked up through CNsLookup resolves to this machine,
// whatever host is asked for.
void TestClassStart::initTestCase()
{
    pelto::test::trustTestCa();
    CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
}

// The order matters: old factories are cleared before the fake ones are registered, and these must
// be in place before AVSDK::init and the first switch ask for an engine. Journals are cleared
// last, so a test sees no call made by the setup.
void TestClassStart::init()
{
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
    // Any path without a reply of its own gets a success answer, so a test only has to define the
    // replies it cares about.
    m_server->setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"server_ts":0}})");
    });
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
    FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
    // Kind 4 first, so that every kind the class names shows as a switch.
    QVERIFY(SDKProxy::instance()->switchSDK(4));
    // Drops what the switch to kind 4 left, so the journal starts with the calls of the class
    // under test.
    m_script->journal.clear();
    // Created before the two messaging SDKs are initialised. Both journals are then emptied, so a
    // login found later comes from the class start.
    m_loopback = std::make_unique<LoopbackSignalling>();
    AgoraIMRtmMgr::instance()->init(m_dir.filePath(QStringLiteral("rtm.log")));
    TencentIMSdk::instance()->init(m_dir.path());
    m_loopback->rtm().clearJournal();
    m_loopback->im().clearJournal();
}

// Takes things down from the user to the used: the room first, while the services its window works
// with still exist, then the SDK singletons, then the loopback, and the HTTP server only after
// HttpMgr is gone.
void TestClassStart::cleanup()
{
    m_room.reset();
    // Objects released with deleteLater() are otherwise destroyed only when control returns to the
    // event loop, which would be after the singletons below have been reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MqttImSdk::instance()->destroyClient();
    TestServices::reset<MqttImSdk, AgoraIMRtmMgr, TencentIMSdk>();
    m_loopback.reset();
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    TestServices::reset<HttpMgr, GlobalDataMgr>();
    AppContext::instance()->resetClassState();
    AppContext::instance()->forgetShownPage();
    resetSupervisionForTesting();
    m_server.reset();
    m_logs.reset();
    TestDevConfig::reset();
    // teacherTipsAndDuration() stops the clock. Putting it back here also covers a test that
    // returned early from a failed check.
    TestServices::clock().followSystem();
}

// engine is the prefix expected in the journal, while storedKind and sdkParam are what
// GlobalDataMgr must hold afterwards. Engine and stored kind can differ: kind 4 joins on engine 1
// but is stored as 4.
void TestClassStart::engineKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("tencentEntry");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("storedKind");
    QTest::addColumn<QString>("sdkParam");
    QTest::addColumn<bool>("rtm");
    QTest::addColumn<QString>("imSignature");
    QTest::newRow("1: RTM with the token") << 1 << true << "1" << 1 << "" << true << "sig-tencent";
    QTest::newRow("4: engine 1, no RTM") << 4 << true << "1" << 4 << "" << false << "sig-tencent";
    QTest::newRow("5: media key, first type-5 signature")
        << 5 << true << "5" << 5 << kMediaKey << false << "sig-tencent";
    QTest::newRow("5 without a type-5 entry") << 5 << false << "5" << 5 << kMediaKey << false << "";
    // A kind outside the known ones still joins on engine 1, but the stored kind is -1 and RTM is
    // not used.
    QTest::newRow("9: engine 1, no kind") << 9 << true << "1" << -1 << "" << false << "sig-tencent";
}

// Starts a class as student 1001 and checks every effect of the kind. For kind 5 the journal must
// hold "5:joinClass(50001,1001,view,media-key-1)", the stored parameter is the media key, and
// there is no RTM login.
void TestClassStart::engineKinds()
{
    QFETCH(int, kind);
    QFETCH(bool, tencentEntry);
    QFETCH(QString, engine);
    QFETCH(int, storedKind);
    QFETCH(QString, sdkParam);
    QFETCH(bool, rtm);
    QFETCH(QString, imSignature);
    useOnlineRole(m_server->baseUrl(), QStringLiteral("student"), kMiaUid);
    m_room = std::make_unique<WidgetClassRoom>();
    MessageCapture capture;
    m_room->startClass(classInfo(kind, tencentEntry));

    // Looks for the join among the journal's other entries, such as an engine switch, and prints
    // the whole journal when it is absent.
    QVERIFY2(m_script->journal.contains(
                 QStringLiteral("%1:joinClass(%2,%3,view,%4)").arg(engine, kClassId, kMiaUid, kMediaKey)),
        qPrintable(m_script->journal.join('\n')));
    QCOMPARE(GlobalDataMgr::instance()->sdkType(), storedKind);
    QCOMPARE(GlobalDataMgr::instance()->sdkParam(), sdkParam);
    const QString rtmLogin = QStringLiteral("login %1 %2").arg(kRtmToken, kMiaUid);
    if (rtm)
        QTRY_VERIFY_WITH_TIMEOUT(toList(m_loopback->rtm().journal()).contains(rtmLogin), kWait);
    else
        QVERIFY(toList(m_loopback->rtm().journal()).filter(QStringLiteral("login")).isEmpty());
    // The exact count matters: with RTM the event is logged once, so a second report would fail
    // the row too.
    QCOMPARE(m_logs->eventBodies().filter(QStringLiteral("\"event_id\":453")).size(), rtm ? 1 : 0);
    // The IM login is tried in every kind, also without a signature.
    const QString imLogin = QStringLiteral("login %1 %2").arg(kMiaUid, imSignature).trimmed();
    // With an empty signature the expected text is "login 1001 " and trimmed() cuts the last
    // space. The journal entry is accepted with or without that space.
    QTRY_VERIFY_WITH_TIMEOUT(toList(m_loopback->im().journal()).contains(imLogin)
            || toList(m_loopback->im().journal()).contains(imLogin + ' '),
        kWait);
    QVERIFY(capture.contains(QStringLiteral("im:login MQTT IM")));
    // Keys and tokens stay out of the log.
    QVERIFY(!capture.contains(kRtmToken));
    QVERIFY(!capture.contains(kMediaKey));
}

// The situation text steers both the setup and the checks of joinVideoChannel(), so a new row
// needs a branch there.
void TestClassStart::joinVideoChannel_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("own view") << "own";
    QTest::newRow("view recorded by the container") << "recorded";
    QTest::newRow("engine refuses") << "refused";
    QTest::newRow("supervision") << "supervision";
    QTest::newRow("no own tile") << "notile";
}

void TestClassStart::joinVideoChannel()
{
    QFETCH(QString, situation);
    // Uid 1077 is not in the roster of classInfo(), so the window builds no tile for it.
    const QString ownUid = situation == QLatin1String("notile") ? QStringLiteral("1077") : kMiaUid;
    useOnlineRole(m_server->baseUrl(), QStringLiteral("student"), ownUid);
    // Supervision is switched on before the room is built, with the id of the class that is
    // started. cleanup() resets it for the next row.
    if (situation == QLatin1String("supervision"))
        analysisSupervisionParameter(QStringLiteral("pelto://supervisionClass/?token=t&classId=50001"));
    // Set before the class starts, so the engine refuses the join made by the start as well as the
    // one under test.
    if (situation == QLatin1String("refused"))
        m_script->results.insert(QStringLiteral("joinClass"), 1);
    m_room = std::make_unique<WidgetClassRoom>();
    const ClassInfoEntity info = classInfo(1);
    m_room->initUserList(info);
    ClassWidget *window = m_room->classWidget();
    window->startClass(m_room->getUserList(), info); // builds the tiles; the join below is the one under test
    WidgetVideoItem *tile = window->getVideoItemList()->getItemByUid(ownUid);
    // Stands for a view that lives outside the tile; it is registered with the room only in the
    // "recorded" row.
    WidgetVideo other;
    if (tile != nullptr) {
        // The mark is taken back after the start, so isJoined() further down shows the result of
        // the join under test and not of the earlier one.
        window->session().setOwnInChannel(ownUid, false);
        // A non-null picture serves as a marker: if it is null after the join, the join has
        // emptied that view.
        tile->getVideoWidget()->setVideoImage(QImage(4, 4, QImage::Format_ARGB32));
        if (situation == QLatin1String("recorded")) {
            other.setVideoImage(QImage(4, 4, QImage::Format_ARGB32));
            m_room->setUserVideoWidget(ownUid, &other);
        }
    }
    // Clears away the calls of startClass, since the supervision row compares the whole journal.
    m_script->journal.clear();
    MessageCapture capture;
    window->joinVideoChannel(kClassId, ownUid, kMediaKey);

    const QStringList joins = m_script->journal.filter(QStringLiteral("joinClass"));
    // Without an own tile the engine is not called at all, and a critical line names the class and
    // the uid.
    if (situation == QLatin1String("notile")) {
        QVERIFY(joins.isEmpty());
        QVERIFY(capture.hasMessage(QtCriticalMsg,
            QStringLiteral("videoTxt no own tile, channel not joined, classId:%1, uid:%2").arg(kClassId, ownUid)));
        return;
    }
    // Supervision joins with a null view and turns the local audio off directly afterwards. The
    // full comparison also proves the order and that nothing else is called; the tile does not
    // count as joined.
    if (situation == QLatin1String("supervision")) {
        QCOMPARE(m_script->journal,
            QStringList({QStringLiteral("1:joinClass(%1,%2,null,%3)").arg(kClassId, ownUid, kMediaKey),
                QStringLiteral("1:enableLocalAudio(false)")}));
        QVERIFY(!tile->isJoined());
        return;
    }
    // Comparing with a list of one entry proves that the channel is joined exactly once.
    QCOMPARE(joins, QStringList(QStringLiteral("1:joinClass(%1,%2,view,%3)").arg(kClassId, ownUid, kMediaKey)));
    const bool recorded = situation == QLatin1String("recorded");
    // The view used is emptied first; the tile's own one stays as it was when another view is used.
    QVERIFY((recorded ? other.image() : tile->getVideoWidget()->image()).isNull());
    if (recorded)
        QVERIFY(!tile->getVideoWidget()->image().isNull());
    const bool refused = situation == QLatin1String("refused");
    // The tile follows the engine's answer: with result 1 it stays not joined and one join failure
    // is logged, otherwise it is joined and none is logged.
    QCOMPARE(tile->isJoined(), !refused);
    QCOMPARE(capture.messages(QtCriticalMsg).filter(QStringLiteral("videoTxt join failure")).size(), refused ? 1 : 0);
    // The room outlives this function, but the local widget does not, so the room must let go of
    // its pointer before the widget is destroyed.
    m_room->setUserVideoWidget(ownUid, nullptr);
}

// Each row spoils one id and keeps the other valid, so both checks are proven separately.
// "50001/#" begins with a valid id, so looking only at the leading digits would not be enough.
void TestClassStart::refusedIds_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("ownUid");
    QTest::newRow("class id with a topic wildcard") << "50001/#" << kMiaUid;
    QTest::newRow("class id with a path") << "../50001" << kMiaUid;
    QTest::newRow("own uid not a number") << kClassId << "mia";
}

void TestClassStart::refusedIds()
{
    QFETCH(QString, classId);
    QFETCH(QString, ownUid);
    useOnlineRole(m_server->baseUrl(), QStringLiteral("student"), ownUid);
    ClassInfoEntity info = classInfo(1);
    info.class_id = classId;
    // The roster gets the same uid as the logged-in user, so a refusal comes from the form of the
    // id and not from a user missing in the class.
    info.students[0].sid = ownUid;
    m_room = std::make_unique<WidgetClassRoom>();
    MessageCapture capture;
    m_room->startClass(info);
    QVERIFY(capture.hasMessage(QtCriticalMsg,
        QStringLiteral("Start Class refused: class id %1 or uid %2 is not a decimal id").arg(classId, ownUid)));
    // The refusal must come before any effect: no engine join, no IM login and no run data for the
    // class.
    QVERIFY(m_script->journal.filter(QStringLiteral("joinClass")).isEmpty());
    QVERIFY(!capture.contains(QStringLiteral("im:login MQTT IM")));
    QVERIFY(ClassProbe::state(m_room->classWidget()->session()).runData.get() == nullptr);
}

// The durations lie on both sides of the 1500 s cap: 2000 is reported as 1500, 600 as 600. The
// first student row has a heartbeat running on purpose, to show that a student's leave still sends
// none.
void TestClassStart::leave_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("classDuration"); // -1: no heartbeat running
    QTest::addColumn<bool>("selected");
    QTest::newRow("teacher after 2000 s") << "teacher" << 1 << 2000 << false;
    QTest::newRow("teacher after 600 s, kind 5") << "teacher" << 5 << 600 << false;
    QTest::newRow("student with a selected tile") << "student" << 1 << 2000 << true;
    QTest::newRow("student, kind 5") << "student" << 5 << -1 << false;
}

// Starts a class, brings it into the state of the row, leaves it with destoryMode() and checks
// what was sent, logged and released.
void TestClassStart::leave()
{
    QFETCH(QString, role);
    QFETCH(int, kind);
    QFETCH(int, classDuration);
    QFETCH(bool, selected);
    const bool teacher = role == QLatin1String("teacher");
    const QString ownUid = teacher ? kTeacherUid : kMiaUid;
    useOnlineRole(m_server->baseUrl(), role, ownUid);
    m_room = std::make_unique<WidgetClassRoom>();
    auto *window = makeOwnClassWindow(*m_room);
    window->init();
    const ClassInfoEntity info = classInfo(kind);
    // Fills the list that getUserList() hands to startClass on the next line, so it has to come
    // first.
    m_room->initUserList(info);
    window->startClass(m_room->getUserList(), info);
    WidgetVideoItem *own = window->getVideoItemList()->getItemByUid(ownUid);
    // A precondition: unless the tile is joined now, finding it not joined after the leave would
    // prove nothing.
    QVERIFY(own && own->isJoined());
    if (classDuration >= 0)
        setHeartbeat(*window, classDuration);
    if (selected)
        select(*window, window->getVideoItemList()->getItemByUid(QStringLiteral("1002")));
    // From here the journals show only the leave, so leaveClass and logout cannot stem from the
    // start.
    m_script->journal.clear();
    m_loopback->rtm().clearJournal();
    // The teacher's entry asked the real begin time the class information lacks: that report first.
    if (teacher)
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(QStringLiteral("/PTV1/PcClass/backupHeartbeat")).size(), 1, kWait);
    // Counted only after the teacher's first report has arrived. Taken earlier, that report could
    // come in later and pass for the heartbeat of the leave.
    const int heartbeatsBefore = m_server->requests(QStringLiteral("/PTV1/PcClass/backupHeartbeat")).size();

    MessageCapture capture;
    window->destoryMode();

    // The heartbeat is the teacher's, capped at the class length; the log keeps the real duration.
    const bool heartbeat = teacher && classDuration >= 0;
    if (heartbeat) {
        QTRY_COMPARE_WITH_TIMEOUT(
            m_server->requests(QStringLiteral("/PTV1/PcClass/backupHeartbeat")).size(), heartbeatsBefore + 1, kWait);
        const HttpRecordedRequest request = m_server->requests(QStringLiteral("/PTV1/PcClass/backupHeartbeat")).last();
        QCOMPARE(formField(request, QStringLiteral("class_id")), kClassId);
        // For 2000 s the form says 1500 while the log line below says 2000; for 600 s both say
        // 600.
        QCOMPARE(formField(request, QStringLiteral("duration")), QString::number(qMin(classDuration, 1500)));
        QVERIFY(capture.contains(QStringLiteral("leaveVideoChannel heartbeat %1").arg(classDuration)));
    } else {
        QVERIFY(!capture.contains(QStringLiteral("leaveVideoChannel heartbeat")));
    }
    // Kind 5 is left on its own engine, kind 1 on engine 1; the prefix shows that the call reached
    // the engine the class ran on.
    QVERIFY(m_script->journal.contains(QStringLiteral("%1:leaveClass()").arg(kind == 5 ? 5 : 1)));
    QVERIFY(!own->isJoined());
    // RTM is left only when the class ran on engine kind 1.
    const QStringList rtmCalls = toList(m_loopback->rtm().journal());
    QCOMPARE(rtmCalls.contains(QStringLiteral("logout")), kind == 1);
    // Not connected and not in the channel: MQTT is neither left nor logged out.
    QVERIFY(!capture.contains(QStringLiteral("start leaveChannel")));
    QVERIFY(!capture.contains(QStringLiteral("connectMqtt: start logout")));
    if (selected) {
        // The selected tile went back to the small layout before the tiles were let go.
        const QStringList lines = capture.messages();
        // indexOf() with a regular expression matches whole entries, so the pattern needs its
        // trailing ".*" to cover the rest of the line.
        const int back = lines.indexOf(QRegularExpression(QStringLiteral("^<selectSomeOne> start hideSelectVideo.*")));
        const int released = lines.indexOf(QStringLiteral("signalClassWidgetClosed"));
        // A line that is not found has index -1. The condition therefore demands that both lines
        // exist as well as their order.
        QVERIFY(back >= 0 && released > back);
        QVERIFY(window->selection()->selectedTile() == nullptr);
    }
    // After the leave the window holds no class id and no tiles.
    QVERIFY(window->classId().isEmpty());
    QCOMPARE(window->getVideoItemList()->count(), 0);
}

// Two parts: how the tips of the class material are taken over, then how the time away is added up
// when a teacher returns to a class that has already begun.
void TestClassStart::teacherTipsAndDuration()
{
    useOnlineRole(m_server->baseUrl(), QStringLiteral("teacher"), kTeacherUid);
    ClassInfoEntity info = classInfo(1);
    // Page 2 has an empty course list and still keeps its key, while page 3 of the own tips is
    // empty and is dropped. The results are the keys 1 and 2 for course tips and only 1 for own
    // tips.
    info.material.tch_tips = {{1, {QStringLiteral("Greet")}}, {2, {}}};
    info.material.self_tips = {{1, {QStringLiteral("Mine")}}, {3, {}}};
    // Zero means that no real begin time is known, which leads to the critical line checked below
    // and leaves totalLeaveTime at 0.
    info.real_begin_time = 0;
    m_room = std::make_unique<WidgetClassRoom>();
    MessageCapture capture;
    m_room->startClass(info);
    ClassWidget *window = m_room->classWidget();
    // Course tips for every page, own tips only where there are some.
    QCOMPARE(window->demands()->courseTips(COURSE_MATERIAL_PDF).keys(), QStringList({"1", "2"}));
    QCOMPARE(window->demands()->customTips(COURSE_MATERIAL_PDF).keys(), QList<int>({1}));
    QVERIFY(window->demands()->courseTips(COURSE_MATERIAL_ANIMATION).isEmpty());
    QVERIFY(window->demands()->tipsPanel() && window->demands()->tipsPanel()->isHidden());
    // No real begin time: the duration record stays untouched.
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("classduration:nRealBeginTime is 0, return")));
    QVERIFY(ClassProbe::state(window->session()).runData.get()
        && ClassProbe::state(window->session()).runData->classId() == kClassId);
    QCOMPARE(ClassProbe::clocks(window->session()).totalLeaveTime, qint64(0));

    // A teacher coming back: the time away since the last leave is added to the stored total.
    TestServices::clock().stop();
    // The clock stands still, so the window computes with the same second as the test. One second
    // more would turn the expected 150 into 151.
    const qint64 now = TestServices::clock().nowSecs();
    info.real_begin_time = int(now - 900);
    // The first room is destroyed before the next one is created, so two class windows never exist
    // side by side.
    m_room.reset();
    m_room = std::make_unique<WidgetClassRoom>();
    m_room->startClass(info);
    window = m_room->classWidget();
    QCOMPARE(ClassProbe::state(window->session()).realBeginTime, now - 900);
    // The last leave was 100 s ago and 50 s are already stored, so loading must give 100 + 50 =
    // 150.
    ClassProbe::state(window->session()).runData->setValue(QStringLiteral("last-leave"), now - 100);
    ClassProbe::state(window->session()).runData->setValue(QStringLiteral("total-leave"), 50);
    // Called directly because the record was filled only after the class had started.
    window->session().timers()->loadClassDuration();
    QCOMPARE(ClassProbe::clocks(window->session()).totalLeaveTime, qint64(150));
    // The new total must also be written back to the record, not just kept in the clocks.
    QCOMPARE(ClassProbe::state(window->session()).runData->value(QStringLiteral("total-leave")).toLongLong(),
        ClassProbe::clocks(window->session()).totalLeaveTime);
}

void TestClassStart::boardShowsTheClassPages_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("teacher") << QStringLiteral("teacher");
    QTest::newRow("student") << QStringLiteral("student");
}

void TestClassStart::boardShowsTheClassPages()
{
    // Every role's board shows the class's pages, also where the record names a teacher copy: one without
    // the copy would leave the teacher's board empty while the students see the page.
    QFETCH(QString, role);
    const QString pdfPath = m_dir.filePath(QStringLiteral("class.pdf"));
    // Three pages, the last one upright, give the page count of 3 that the board must reach.
    QVERIFY(writeTestPdf(pdfPath, {QSizeF(600, 400), QSizeF(600, 400), QSizeF(400, 600)}));
    QFile pdf(pdfPath);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Named per role: a file downloaded before is not fetched again.
    const QString classPath = QStringLiteral("/files/class-%1.pdf").arg(role);
    // Only the class file gets a reply here. The teacher copy needs none, since the test expects
    // that it is never requested.
    m_server->reply(classPath, HttpCannedAnswer::file(pdf.readAll()));
    ClassInfoEntity info = classInfo(1);
    info.material.mid = QStringLiteral("701");
    info.material.mainurl = m_server->url(classPath);
    info.material.backurl = m_server->url(classPath);
    info.material.tch_mainurl = m_server->url(QStringLiteral("/files/teacher.pdf"));
    info.material.tch_backurl = info.material.tch_mainurl;
    useOnlineRole(m_server->baseUrl(), role, role == QLatin1String("teacher") ? kTeacherUid : kMiaUid);
    m_room = std::make_unique<WidgetClassRoom>();
    m_room->startClass(info);
    auto *board = m_room->classWidget()->findChild<WidgetWhiteBoard *>();
    QVERIFY(board);
    // The download ends after startClass has returned, so the page count is polled.
    QTRY_COMPARE_WITH_TIMEOUT(board->pageCount(), 3, kWait);
    // Main and backup address are the same path, so a single request also shows that the backup is
    // not fetched after the main one succeeded.
    QCOMPARE(m_server->requests(classPath).size(), 1);
    QVERIFY(m_server->requests(QStringLiteral("/files/teacher.pdf")).isEmpty());
}

// The test class is declared in this source file, so the moc file has to be included below;
// otherwise its meta-object code would not be built in.
PELTO_QTEST_MAIN(TestClassStart)
#include "tst_classstart.moc"
