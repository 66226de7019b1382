// The class window's clocks on a fake clock: duration heartbeats and backup reports, the pre-class
// report and the real begin time asked when the class is entered late, the record tick with its
// finish report and notice, the late count-down and the class-cancel notice, the progress bar, the
// server-time offset and the Beijing clock.
#include "classroom/ClassRunData.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTimers.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ActionLog.h"
#include "core/DottingLog.h"
#include "core/GlobalDataMgr.h"
#include "core/Singleton.h"
#include "core/TimeUtil.h"
#include "core/Translatelanguage.h"
#include "device/CNsLookup.h"
#include "net/HttpMgr.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/AppContext.h"
#include "session/Supervision.h"
#include "signal/MqttImSdk.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/classroom/OwnClassWindow.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestClassRole.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QUuid>
#include <QtTest>

#include <memory>

using namespace pelto::test;

namespace {

// Used by the user list, the join slots and the cancel message alike, since all of them must name
// the same class for the window to recognise them.
const QString kClassId = QStringLiteral("50041");
const QString kTeacherUid = QStringLiteral("9001");
const QString kMiaUid = QStringLiteral("1001");
// Both the pre-class report and the finish report post to this path. The tests tell them apart by
// the duration field: "0" before the class, "1500" at its end.
const QString kHeartbeatPath = QStringLiteral("/PTV1/PcClass/backupHeartbeat");
// The scheduled begin time in seconds. The fake clock runs in milliseconds, so a test passes
// offsets from this value through setNow and multiplies only when it sets the clock directly.
constexpr qint64 kBegin = 1700000000;
// Longest wait in milliseconds for an answer from the local server. The QTRY macros return as soon
// as the value matches, so a passing test seldom uses much of it.
constexpr int kWait = 5000;

// Builds a class with one teacher and one student. A realBegin of 0 stands for a class whose real
// begin time is not known yet, the state most tests start from.
ClassInfoEntity classInfo(qint64 realBegin = 0)
{
    ClassInfoEntity info;
    info.class_id = kClassId;
    info.begin_time = QString::number(kBegin);
    // The field is an int. The times used here, about 1700000000, still fit below 2147483647.
    info.real_begin_time = int(realBegin);
    info.teacher.tid = kTeacherUid;
    info.teacher.nickname = QStringLiteral("Olsen");
    ClassUserInfo mia;
    mia.sid = kMiaUid;
    mia.nickname = QStringLiteral("Mia");
    info.students = {mia};
    // Has to agree with the kind that init puts in force through switchSDK(1).
    info.rtc_sdk_info.rtc_sdk_type = 1;
    return info;
}

// Returns the first field with this name. A missing field gives an empty string, so comparing the
// result with "0" also proves that the field was sent.
QString formField(const HttpRecordedRequest &request, const QString &name)
{
    for (const auto &field : request.formFields) {
        if (field.first == name)
            return field.second;
    }
    return QString();
}

// Set the state a class start and earlier ticks leave behind.
void setRealBegin(ClassWidget &window, qint64 secs)
{
    ClassProbe::state(window.session()).realBeginTime = secs;
}

// Seconds the teacher was away. The duration report subtracts them from the time since the real
// begin, so 900 s elapsed with 300 s away gives 600.
void setTotalLeave(ClassWidget &window, qint64 secs)
{
    ClassProbe::clocks(window.session()).totalLeaveTime = secs;
}

// Not a plain count of requests: it reads 1 after a tick has sent a report that is still
// unanswered, and 61 once an answer with a real begin time has arrived.
int preClassReportCount(const ClassWidget &window)
{
    return ClassProbe::clocks(window.session()).preClassReportCount;
}

bool heartbeatStarted(const ClassWidget &window)
{
    return ClassProbe::clocks(window.session()).heartbeatStarted;
}

// Gives the session its own run data, keyed by class and teacher, so that a test can read back
// what the tick stored. Call it after openWindow, because it needs the window's class id and
// session.
void openRunData(ClassWidget &window)
{
    ClassProbe::state(window.session()).runData = std::make_unique<ClassRunData>(window.classId(), kTeacherUid);
}

// Searches the whole child tree by object name and returns null when nothing matches. Callers use
// the result unchecked, so renaming a widget in the form crashes the test instead of failing a
// comparison.
template<typename T> T *formChild(const ClassWidget &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

// Looks among the application's top-level widgets and not below the class window, because the
// notice can outlive that window. The cast rests on the object name alone, so no other kind of
// widget may carry it.
QList<QMessageBox *> finishNotices()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("classFinishedNotice") && w->isVisible())
            boxes << static_cast<QMessageBox *>(w);
    }
    return boxes;
}

} // namespace

// QtTest runs init and cleanup around every data row, so each row gets a new server, engine script
// and room. A typical test opens a window, moves the fake clock with setNow and calls the timer
// handlers by hand, which keeps the results free of real time. State the handlers would have built
// up over earlier ticks is written directly through ClassProbe.
class TestClassTimers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void durationHeartbeat_data();
    void durationHeartbeat();
    void recordTick();
    void preClassReport_data();
    void preClassReport();
    void preClassAnswer();
    void realBeginTimeOnEntry_data();
    void realBeginTimeOnEntry();
    void lateCountdown_data();
    void lateCountdown();
    void teacherWhoCameIsNotLate_data();
    void teacherWhoCameIsNotLate();
    void classCancel_data();
    void classCancel();
    void progress_data();
    void progress();
    void serverOffset_data();
    void serverOffset();
    void beijingClock();

private:
    // A started window of the role on the fake clock; tiles built, channel joined by the fake engine.
    // Entered an hour before the begin time unless said: the clock's own tick asks the real begin time.
    ClassWidget *openWindow(const QString &role, const ClassInfoEntity &info, qint64 enteredAt = kBegin - 3600);
    // Takes seconds and sets milliseconds. Nothing fires by itself when the fake clock moves; the
    // test has to call the tick afterwards.
    void setNow(qint64 secs) { TestServices::clock().set(secs * 1000); }

    // Must exist before a window opens, because openWindow hands its base URL to the role, and
    // must outlast the window and the HTTP manager, which cleanup therefore drops first.
    std::unique_ptr<LocalHttpServer> m_server;
    std::shared_ptr<FakeSdkScript> m_script;
    // The pointer returned by openWindow goes stale when this is reset, because the class window
    // goes with the room.
    std::unique_ptr<WidgetClassRoom> m_room;
};

// Runs once for all tests. Loading the shipped texts lets tests compare whole sentences, and the
// resolver sends every host name to this machine, where the local server listens with a
// certificate from the trusted test authority.
void TestClassTimers::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    pelto::test::trustTestCa();
    CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
}

// The order matters for the engine: old factories and the old proxy go first, then the fake
// factories are registered, and only then is the SDK initialised and the kind chosen.
void TestClassTimers::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
    // Answers each request that has no reply of its own. The empty data object reports success yet
    // carries no real begin time, so opening a window does not start the class by accident.
    m_server->setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{}})");
    });
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
    FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
    SDKProxy::instance()->switchSDK(1); // false when kind 1 is already in force
    TestServices::clock().set(kBegin * 1000);
}

// Tears down from the window outwards: notices, room, deferred deletions, then the singletons they
// use, and the server after the HTTP manager. Resetting a singleton earlier could leave a living
// widget with a dangling reference.
void TestClassTimers::cleanup()
{
    // The notices survive their window, so a leftover one would be counted by the next test.
    // Deleting inside the loop works because finishNotices returns a separate list.
    for (QMessageBox *box : finishNotices())
        delete box;
    m_room.reset();
    // Objects released with deleteLater normally wait for an event loop. Sending the events here
    // destroys them while the singletons reset below still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SendAndReceiveMsg::instance()->clearClassMembers();
    MqttImSdk::instance()->destroyClient();
    TestServices::reset<MqttImSdk, SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    TestServices::reset<HttpMgr, GlobalDataMgr>();
    AppContext::instance()->resetClassState();
    AppContext::instance()->forgetShownPage();
    AppContext::instance()->setTimeOffset(0);
    resetSupervisionForTesting();
    m_server.reset();
    TestDevConfig::reset();
    // Gives the real clock back, so no fixed time leaks out of the test.
    TestServices::clock().followSystem();
}

// Enters the class at enteredAt but leaves the clock where the caller had it. After init that is
// the begin time, so a test that never calls setNow runs at kBegin although the class was entered
// an hour earlier.
ClassWidget *TestClassTimers::openWindow(const QString &role, const ClassInfoEntity &info, qint64 enteredAt)
{
    const qint64 nowMs = TestServices::clock().nowMs();
    setNow(enteredAt);
    // Any role other than teacher is logged in as Mia. A test that needs another student has to
    // build its window itself, as classCancel does.
    useOnlineRole(m_server->baseUrl(), role, role == QLatin1String("teacher") ? kTeacherUid : kMiaUid);
    m_room = std::make_unique<WidgetClassRoom>();
    auto *window = makeOwnClassWindow(*m_room);
    window->init();
    // The user list must be filled before startClass, which takes it from the room.
    m_room->initUserList(info);
    window->startClass(m_room->getUserList(), info);
    // Restored only after startClass, so that everything the start decides from the current time
    // sees the entry time.
    TestServices::clock().set(nowMs);
    // The class start's own clock work is not under test here.
    for (QTimer *timer :
        {window->session().timers()->teacherClockTimer, window->session().timers()->lateCountdownTimer})
        timer->stop();
    return window;
}

// The class counts as running only when its real begin time is set and already past. The comma
// closing the expected text keeps 600 from matching a longer number such as 6001. In the last row
// the log is capped at 1500 while the stored duration stays at 1600.
void TestClassTimers::durationHeartbeat_data()
{
    QTest::addColumn<qint64>("realBeginAgo"); // 0: no real begin time; negative: in the future
    QTest::addColumn<qint64>("totalLeave");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("duration");
    QTest::newRow("no real begin time") << qint64(0) << qint64(0) << "class has not begin heartbeat" << 0;
    QTest::newRow("real begin still ahead") << qint64(-30) << qint64(0) << "class has not begin heartbeat" << 0;
    QTest::newRow("600 s in") << qint64(600) << qint64(0) << "class is processing duration: 600," << 600;
    QTest::newRow("time away subtracted") << qint64(900) << qint64(300) << "class is processing duration: 600," << 600;
    QTest::newRow("1600 s: capped") << qint64(1600) << qint64(0) << "class is over duration: 1500," << 1600;
}

void TestClassTimers::durationHeartbeat()
{
    QFETCH(qint64, realBeginAgo);
    QFETCH(qint64, totalLeave);
    QFETCH(QString, line);
    QFETCH(int, duration);
    ClassWidget *window = openWindow(QStringLiteral("teacher"), classInfo());
    // Late enough that even the earliest real begin, 1600 s ago, falls 400 s after the scheduled
    // begin time.
    const qint64 now = kBegin + 2000;
    setNow(now);
    // Zero is passed on as zero, because now - 0 would mean a class that began this very second,
    // not one without a real begin time.
    setRealBegin(*window, realBeginAgo == 0 ? 0 : now - realBeginAgo);
    setTotalLeave(*window, totalLeave);
    MessageCapture capture;
    window->session().timers()->reportClassDuration();
    // Filtering by the handler's name leaves out other info lines, so exactly one line shows that
    // the heartbeat logged once and took a single branch.
    const QStringList lines = capture.messages(QtInfoMsg).filter(QStringLiteral("slot_reportClassDuration"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(line), qPrintable(lines.first()));
    // The uncapped class time is kept for the finish report.
    QCOMPARE(ClassProbe::clocks(window->session()).classDuration, realBeginAgo > 0 ? duration : 0);
}

// Walks one class through three stages: no real begin time, exactly 1500 s in, and 1681 s in. Each
// later stage ticks twice to show that the report and the notice do not repeat.
void TestClassTimers::recordTick()
{
    ClassWidget *window = openWindow(QStringLiteral("teacher"), classInfo());
    // The tick writes "last-leave" into the run data, and the test reads it back from there.
    openRunData(*window);
    auto *bar = formChild<QProgressBar>(*window, "progressBarCourseTiming");
    const qint64 now = kBegin + 1500;
    setNow(now);

    // Without a real begin time the tick does nothing.
    window->session().timers()->recordClassNowTime();
    QCOMPARE(ClassProbe::state(window->session()).runData->value(QStringLiteral("last-leave")).toLongLong(), qint64(0));
    QCOMPARE(bar->value(), 0);

    setRealBegin(*window, now - 1500);
    // Goes before the ticks because it stores classDuration, the value the finish report is based
    // on.
    window->session().timers()->reportClassDuration();
    window->session().timers()->recordClassNowTime();
    window->session().timers()->recordClassNowTime();
    // The stored time is the clock's current second, not the elapsed class time.
    QCOMPARE(ClassProbe::state(window->session()).runData->value(QStringLiteral("last-leave")).toLongLong(), now);
    QCOMPARE(bar->value(), 1500);
    QCOMPARE(ClassProbe::clocks(window->session()).classOriginCount, 1500);
    // The finish report goes once, with the full class length.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kHeartbeatPath).size(), 1, kWait);
    // Two ticks have run by now, yet the server holds one request.
    QCOMPARE(formField(m_server->requests(kHeartbeatPath).first(), QStringLiteral("duration")), QStringLiteral("1500"));
    QVERIFY(finishNotices().isEmpty());

    // Above 1680 s the notice shows once, without holding the tick in a nested loop.
    setNow(now + 181);
    window->session().timers()->reportClassDuration();
    QCOMPARE(ClassProbe::clocks(window->session()).classDuration, 1681);
    window->session().timers()->recordClassNowTime();
    window->session().timers()->recordClassNowTime();
    QCOMPARE(finishNotices().size(), 1);
    QCOMPARE(finishNotices().first()->text(),
        QStringLiteral("This class is finished, please exit and get ready for the next class."));
    QCOMPARE(finishNotices().first()->windowTitle(), QStringLiteral("Pelto"));
    // Still the one request from before: passing the notice limit sends no second finish report.
    QCOMPARE(m_server->requests(kHeartbeatPath).size(), 1);
    // The window may go while the notice is open.
    m_room.reset();
    // The notice does not belong to the window, which is why cleanup has to delete it separately.
    QCOMPARE(finishNotices().size(), 1);
}

// The report window includes both ends, 3540 and 3300 s before the begin time. The heartbeat has
// its own edge: 3601 s before is too early, 3600 s starts it.
void TestClassTimers::preClassReport_data()
{
    QTest::addColumn<QList<int>>("secondsBefore"); // one tick at each
    QTest::addColumn<int>("reports");
    QTest::addColumn<bool>("heartbeat");
    QTest::newRow("first tick in 3300..3540 reports once") << QList<int> {3540, 3400, 3300} << 1 << true;
    QTest::newRow("ticks from 3200 s before: none") << QList<int> {3200, 3100} << 0 << true;
    QTest::newRow("more than an hour before: no heartbeat") << QList<int> {3700, 3601} << 0 << false;
    QTest::newRow("heartbeat from 3600 s") << QList<int> {3601, 3600} << 0 << true;
}

// Plays the teacher's clock tick at each listed second, then once more at the begin time, and
// checks the report counter, both timers and the line shown.
void TestClassTimers::preClassReport()
{
    QFETCH(QList<int>, secondsBefore);
    QFETCH(int, reports);
    QFETCH(bool, heartbeat);
    // No answer ever comes, so the counter alone stops a second report.
    m_server->reply(kHeartbeatPath, HttpCannedAnswer::hang());
    ClassWidget *window = openWindow(QStringLiteral("teacher"), classInfo());
    auto *label = formChild<QLabel>(*window, "labelTimeProgress");
    for (int h : secondsBefore) {
        setNow(kBegin - h);
        window->session().timers()->updateTchTime();
    }
    // Read before waiting for the server, so it shows that the counter rises on sending and not on
    // the answer.
    QCOMPARE(preClassReportCount(*window), reports);
    QCOMPARE(heartbeatStarted(*window), heartbeat);
    // The duration report and the record tick start together with the heartbeat flag.
    QCOMPARE(window->session().timers()->durationReportTimer->isActive(), heartbeat);
    QCOMPARE(window->session().timers()->recordNowTimer->isActive(), heartbeat);
    // The line is rewritten at each tick, so only the last listed second counts.
    QCOMPARE(label->text(), QStringLiteral(" This class will start in ") + formatClockTime(uint(secondsBefore.last())));
    QVERIFY(!label->isHidden());
    // For rows expecting 0 this passes at once, so there the counter check above carries the
    // proof.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kHeartbeatPath).size(), reports, kWait);
    for (const HttpRecordedRequest &request : m_server->requests(kHeartbeatPath))
        QCOMPARE(formField(request, QStringLiteral("duration")), QStringLiteral("0"));

    // At the begin time the line gives way to the bar and the clock stops.
    window->session().timers()->teacherClockTimer->start();
    setNow(kBegin);
    window->session().timers()->updateTchTime();
    QVERIFY(label->isHidden());
    QVERIFY(!formChild<QProgressBar>(*window, "progressBarCourseTiming")->isHidden());
    QVERIFY(!window->session().timers()->teacherClockTimer->isActive());
    // Holds for every row, including the one whose earlier ticks all came too soon: the tick at
    // the begin time starts the heartbeat if nothing did before.
    QVERIFY(window->session().timers()->durationReportTimer->isActive());
}

// Follows a report through to its answer: the tick sends it inside the 3300..3540 window and the
// handler stores the real begin time, here 42 s after the scheduled one.
void TestClassTimers::preClassAnswer()
{
    m_server->reply(kHeartbeatPath,
        HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"real_begin_time":1700000042}})"));
    ClassWidget *window = openWindow(QStringLiteral("teacher"), classInfo());
    setNow(kBegin - 3400);
    window->session().timers()->updateTchTime();
    QTRY_COMPARE_WITH_TIMEOUT(ClassProbe::state(window->session()).realBeginTime, qint64(1700000042), kWait);
    // The answer lifts the counter from 1 to 61, which marks the question as settled.
    QCOMPARE(preClassReportCount(*window), 61);

    // Not JSON: the real begin time stays.
    MessageCapture capture;
    // Fed straight to the handler, since no request is needed to see how it treats a broken
    // answer.
    window->session().timers()->onPreClassReported(QStringLiteral("<html>"));
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("from json to AgoraInfo failed")));
    QCOMPARE(ClassProbe::state(window->session()).realBeginTime, qint64(1700000042));
}

// Entry asks by itself only when the real begin time is unknown and the tick's own window does not
// cover the moment. 3299 s before is one second past that window, so entry has to ask; 3400 s
// before lies inside it and is left to the tick.
void TestClassTimers::realBeginTimeOnEntry_data()
{
    QTest::addColumn<qint64>("enteredAt");
    QTest::addColumn<qint64>("knownRealBegin"); // from the class information
    QTest::addColumn<bool>("asks");
    QTest::newRow("two minutes before") << kBegin - 120 << qint64(0) << true;
    QTest::newRow("just after the tick's ask") << kBegin - 3299 << qint64(0) << true;
    QTest::newRow("after the begin time") << kBegin + 300 << qint64(0) << true;
    QTest::newRow("in the tick's ask: the tick asks") << kBegin - 3400 << qint64(0) << false;
    QTest::newRow("already known") << kBegin - 120 << kBegin + 30 << false;
}

void TestClassTimers::realBeginTimeOnEntry()
{
    QFETCH(qint64, enteredAt);
    QFETCH(qint64, knownRealBegin);
    QFETCH(bool, asks);
    m_server->reply(kHeartbeatPath,
        HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"real_begin_time":1700000060}})"));
    ClassWidget *window = openWindow(QStringLiteral("teacher"), classInfo(knownRealBegin), enteredAt);
    // In the row left to the tick this is 0, because openWindow has stopped the clock that would
    // have asked.
    const qint64 realBegin = asks ? qint64(1700000060) : knownRealBegin;
    if (asks) {
        QTRY_COMPARE_WITH_TIMEOUT(ClassProbe::state(window->session()).realBeginTime, realBegin, kWait);
        QCOMPARE(m_server->requests(kHeartbeatPath).size(), 1);
        QCOMPARE(
            formField(m_server->requests(kHeartbeatPath).first(), QStringLiteral("duration")), QStringLiteral("0"));
        // The same end value as after a tick's answered report, so a later tick does not ask
        // again.
        QCOMPARE(preClassReportCount(*window), 61);
    } else {
        QCOMPARE(preClassReportCount(*window), 0);
        QCOMPARE(ClassProbe::state(window->session()).realBeginTime, realBegin);
    }
    // The class clock counts from what it learnt: ten minutes in, fifteen are left.
    if (realBegin != 0) {
        setTotalLeave(*window, 0); // earlier rows leave their run data behind
        // With 600 s gone from 1500, 900 s are left, shown as 15:00. The count starts at the real
        // begin time, not at the scheduled one.
        setNow(realBegin + 600);
        window->session().timers()->recordClassNowTime();
        QCOMPARE(formChild<QLabel>(*window, "labelCourseTiming")->text(), QStringLiteral("15:00"));
        QCOMPARE(formChild<QProgressBar>(*window, "progressBarCourseTiming")->value(), 600);
    }
    // Checked last, so it also covers requests that the record tick might have caused.
    if (!asks)
        QCOMPARE(m_server->requests(kHeartbeatPath).size(), 0);
}

// A late real begin is taken off the limit: 120 - 60 leaves 60, and the first tick lowers it to 59
// before showing it, hence "0:59". At 200 s late nothing of the 120 is left, so the timer stops
// and the counter stays empty. A limit of 300 shows 0 but keeps the timer running.
void TestClassTimers::lateCountdown_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("realBeginLate"); // seconds after the begin time; 0: not begun
    QTest::addColumn<QStringList>("shown"); // the teacher tile's counter after each tick
    QTest::addColumn<bool>("running");
    QTest::newRow("limit 120 counts down and stays at 0") << 120 << 0 << QStringList {"1:59", "1:58"} << true;
    QTest::newRow("real begin 200 s late: stops at once") << 120 << 200 << QStringList {"", ""} << false;
    QTest::newRow("limit 300 is past the window: 0") << 300 << 0 << QStringList {"0:00", "0:00"} << true;
    QTest::newRow("real begin 60 s late shortens it") << 120 << 60 << QStringList {"0:59", "0:58"} << true;
}

void TestClassTimers::lateCountdown()
{
    QFETCH(int, limit);
    QFETCH(int, realBeginLate);
    QFETCH(QStringList, shown);
    QFETCH(bool, running);
    // Switch and limit are read from the application context, so they are set before the window
    // opens.
    AppContext::instance()->setShowLateCountDown(1);
    AppContext::instance()->setLateLimitTime(limit);
    ClassWidget *window
        = openWindow(QStringLiteral("student"), classInfo(realBeginLate == 0 ? 0 : kBegin + realBeginLate));
    // openWindow stopped the count-down timer, so finding it active afterwards proves that the
    // student's own join starts it.
    window->slot_videoChannelJoinedSuccess(kClassId, kMiaUid);
    QVERIFY(window->session().timers()->lateCountdownTimer->isActive());
    WidgetVideoItem *teacher = window->getVideoItemList()->getTeacherItem();
    auto *counter = teacher->findChild<QLabel *>(QStringLiteral("labelCounter"));

    setNow(kBegin - 5); // nothing before the begin time
    window->session().timers()->updateDownCount();
    QCOMPARE(counter->text(), QString());
    for (int i = 0; i < shown.size(); ++i) {
        setNow(kBegin + i);
        window->session().timers()->updateDownCount();
        QCOMPARE(counter->text(), shown.at(i));
    }
    QCOMPARE(window->session().timers()->lateCountdownTimer->isActive(), running);
    if (limit == 120 && realBeginLate == 0) {
        // The clock stands still here, so the counter falls by ticks and not by time. After two
        // ticks 118 s are left; 130 more would take it below zero if it did not stop at 0.
        for (int i = 0; i < 130; ++i)
            window->session().timers()->updateDownCount();
        QCOMPARE(counter->text(), QStringLiteral("0:00"));
        QVERIFY(window->session().timers()->lateCountdownTimer->isActive());
    }
}

// The three rows cover each side of the two events that matter: the student's own join, which
// starts the count-down, and the begin time, from which it shows.
void TestClassTimers::teacherWhoCameIsNotLate_data()
{
    // When the teacher's join came, in the student's order of events; then she leaves mid-class.
    QTest::addColumn<QString>("joined");
    QTest::newRow("before the student's own join") << "before own";
    QTest::newRow("before the begin time") << "before begin";
    QTest::newRow("after the begin time") << "after begin";
}

// Once the teacher has been seen, no order of joins may bring the count-down back, not even when
// she leaves again.
void TestClassTimers::teacherWhoCameIsNotLate()
{
    QFETCH(QString, joined);
    AppContext::instance()->setShowLateCountDown(1);
    // With this limit a running count-down would write "0:00", as lateCountdown shows. An empty
    // counter at the end therefore means that no tick got through.
    AppContext::instance()->setLateLimitTime(300);
    ClassWidget *window = openWindow(QStringLiteral("student"), classInfo());
    ClassTimers *timers = window->session().timers();
    WidgetVideoItem *teacher = window->getVideoItemList()->getTeacherItem();
    auto *counter = teacher->findChild<QLabel *>(QStringLiteral("labelCounter"));
    auto *tip = teacher->findChild<QLabel *>(QStringLiteral("labelCountDownMsg"));
    QVERIFY(counter && tip);

    setNow(kBegin - 60);
    if (joined == QLatin1String("before own"))
        window->slot_onChannelUserJoined(kTeacherUid);
    window->slot_videoChannelJoinedSuccess(kClassId, kMiaUid);
    if (joined == QLatin1String("before begin"))
        window->slot_onChannelUserJoined(kTeacherUid);
    setNow(kBegin + 30);
    if (joined == QLatin1String("after begin"))
        window->slot_onChannelUserJoined(kTeacherUid);
    // Ticks by hand only while the timer runs, as the timer itself would. A forced call would test
    // a tick that cannot happen.
    if (timers->lateCountdownTimer->isActive())
        timers->updateDownCount();

    // She closes her class window in the middle of the class: she stepped out, she is not late.
    setNow(kBegin + 600);
    window->slot_onChannelUserLeaved(kTeacherUid);
    // Three ticks' worth of seconds after she left, enough to notice a count-down that her leaving
    // started again.
    for (int i = 0; i < 3; ++i) {
        setNow(kBegin + 601 + i);
        if (timers->lateCountdownTimer->isActive())
            timers->updateDownCount();
    }
    QVERIFY(!timers->lateCountdownTimer->isActive());
    QCOMPARE(counter->text(), QString());
    QCOMPARE(tip->text(), QString());

    // Her way back stops nothing more and shows nothing.
    window->slot_onChannelUserJoined(kTeacherUid);
    QVERIFY(!timers->lateCountdownTimer->isActive());
    QCOMPARE(counter->text(), QString());
}

// Both senders are known to the class, but only the first is in the separate service list given to
// setClassMembers. Being a member is not enough to cancel a class.
void TestClassTimers::classCancel_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("shown");
    QTest::newRow("from the service") << "800001" << true;
    QTest::newRow("from a student of the class") << kMiaUid << false;
}

// Puts a cancel message straight into the receiver and follows it to the teacher's tile: an
// accepted one replaces the alert text and clears the counter, a refused one leaves both alone.
void TestClassTimers::classCancel()
{
    QFETCH(QString, sender);
    QFETCH(bool, shown);
    AppContext::instance()->setShowLateCountDown(1);
    AppContext::instance()->setLateLimitTime(120);
    // Logged in as a second student because Mia is the sender in one row, and openWindow would
    // have made her the receiver as well.
    useOnlineRole(m_server->baseUrl(), QStringLiteral("student"), QStringLiteral("1003"));
    ClassInfoEntity info = classInfo();
    ClassUserInfo leo;
    leo.sid = QStringLiteral("1003");
    info.students << leo;
    m_room = std::make_unique<WidgetClassRoom>();
    auto *window = makeOwnClassWindow(*m_room);
    window->init();
    m_room->initUserList(info);
    window->startClass(m_room->getUserList(), info);
    // Set after startClass. The first list holds the people of the class, the second the senders
    // that count as the service.
    SendAndReceiveMsg::instance()->setClassMembers(
        kClassId, kTeacherUid, {kTeacherUid, kMiaUid, QStringLiteral("1003")}, {QStringLiteral("800001")});
    WidgetVideoItem *teacher = window->getVideoItemList()->getTeacherItem();
    // A visible counter is needed to tell the outcomes apart: cleared when the notice is accepted,
    // still "0:42" when it is refused.
    teacher->setCountDown(42, true);
    const QString alertBefore = teacher->findChild<QLabel *>(QStringLiteral("labelAlertMsg"))->text();

    // The content differs from the expected text on purpose. The tile shows the translated notice,
    // not what the message carries.
    const QJsonObject data {
        {QStringLiteral("class_id"), kClassId}, {QStringLiteral("content_en"), QStringLiteral("x")}};
    const QJsonObject message {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), 1},
        {QStringLiteral("type"), 631}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)}, {QStringLiteral("data"), data}};
    SendAndReceiveMsg::instance()->receiveMsg(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));

    const QString cancelled = Translatelanguage::instance()->translate(QStringLiteral("classcanceled"), 0);
    QCOMPARE(teacher->findChild<QLabel *>(QStringLiteral("labelAlertMsg"))->text(), shown ? cancelled : alertBefore);
    QCOMPARE(teacher->findChild<QLabel *>(QStringLiteral("labelCounter"))->text(),
        shown ? QString() : QStringLiteral("0:42"));
}

// The time left is 1500 minus the elapsed seconds, never below zero: 1441 leaves 59, written
// "00:59", and 1700 is held at 1500 on the bar. The near-end style is off at 1441 and on at 1490.
void TestClassTimers::progress_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("nearEnd");
    QTest::newRow("start") << 0 << 0 << "25:00" << false;
    QTest::newRow("single-digit parts") << 1441 << 1441 << "00:59" << false;
    QTest::newRow("1490: near-end style") << 1490 << 1490 << "00:10" << true;
    QTest::newRow("1500: over") << 1500 << 1500 << "00:00" << true;
    QTest::newRow("past the end") << 1700 << 1500 << "00:00" << true;
}

void TestClassTimers::progress()
{
    QFETCH(int, seconds);
    QFETCH(int, value);
    QFETCH(QString, left);
    QFETCH(bool, nearEnd);
    ClassWidget *window = openWindow(QStringLiteral("teacher"), classInfo());
    auto *bar = formChild<QProgressBar>(*window, "progressBarCourseTiming");
    window->session().timers()->updateClassProgress(seconds);
    QCOMPARE(bar->value(), value);
    QCOMPARE(formChild<QLabel>(*window, "labelCourseTiming")->text(), left);
    // Compared character for character, so even a change of spacing in the window's sheet has to
    // be repeated here.
    const QString nearEndSheet
        = QStringLiteral("QProgressBar {\n    border: 2px;\n   border-radius: 10px;\n   "
                         "background-color: #797979;\n}\n QProgressBar::chunk {\nborder-radius:10px;\n"
                         "   background-color: #00BEC8;\n}");
    // Comparing the two booleans also checks that the style is absent in the early rows.
    QCOMPARE(bar->styleSheet() == nearEndSheet, nearEnd);
    // A negative count changes nothing.
    window->session().timers()->updateClassProgress(-5);
    QCOMPARE(bar->value(), value);
}

// In the first row the clock reads 1700000000000, so the round trip is 200 ms. Less the server's
// 100 ms, half of the rest is 50, and 4000 + 50 gives 4050. The second row's 2592000000 exceeds
// the 32-bit limit of 2147483647.
void TestClassTimers::serverOffset_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("half the round trip") << QByteArray(R"({"errorCode":200,"data":{"client_local_ts":1699999999800,
        "server_local_ts":1700000004000,"server_delay":100}})")
                                         << qint64(4050);
    QTest::newRow("server 30 days ahead needs 64 bits") << QByteArray(R"({"errorCode":200,"data":{
        "client_local_ts":1700000000000,"server_local_ts":1702592000000,"server_delay":0}})")
                                                        << qint64(2592000000);
    QTest::newRow("no JSON keeps the old offset") << QByteArray("not json") << qint64(0);
}

void TestClassTimers::serverOffset()
{
    QFETCH(QByteArray, answer);
    QFETCH(qint64, offset);
    m_server->reply(QStringLiteral("/PTV1/Time/now"), HttpCannedAnswer::json(answer));
    // The clock is set before the class opens and asks, so the answer is read on it.
    TestServices::clock().set(1700000000000);
    // Entered at kBegin, the same instant as the clock set above. The default entry an hour
    // earlier would make the answer look as if it came back before it was asked.
    ClassWidget *window = openWindow(QStringLiteral("teacher"), classInfo(), kBegin);
    // The row without JSON expects 0, which is also the starting value. Waiting for the request
    // first keeps that comparison from passing before anything was asked.
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->requests(QStringLiteral("/PTV1/Time/now")).isEmpty(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(ClassProbe::state(window->session()).serverTimeOffsetMs, offset, kWait);
    // The logs' stamps and the class context read the class's offset, not the join's estimate.
    QCOMPARE(ActionLog::instance()->timeOffset(), offset);
    QCOMPARE(DottingLog::instance()->timeOffset(), offset);
    QCOMPARE(AppContext::instance()->timeOffset(), offset);
    // The same sum on plain numbers: 5000000 - 1000000 is 4000000, and half of 200 - 100 adds 50.
    QCOMPARE(ClassTimers::serverOffsetMs(1000000, 999800, 5000000, 100), qint64(4000050));
}

// Shows that the clock adds the server offset before converting: 01:00:00 UTC plus 4 s plus eight
// hours is 09:00:04, whatever the time zone of the machine.
void TestClassTimers::beijingClock()
{
    ClassWidget *window = openWindow(QStringLiteral("teacher"), classInfo());
    TestServices::clock().set(3600000); // 01:00:00 UTC, 09:00:00 in Beijing
    // Calls the handler directly. Client time equals the clock and the delay is 0, so the offset
    // is the plain difference of 4000 ms.
    window->session().timers()->onServerTime(QStringLiteral(
        R"({"errorCode":200,"data":{"client_local_ts":3600000,"server_local_ts":3604000,"server_delay":0}})"));
    QCOMPARE(ClassProbe::state(window->session()).serverTimeOffsetMs, qint64(4000));
    window->session().timers()->updateBeijingClock();
    // The object name must be spelled exactly as in the form, and the two trailing spaces are part
    // of the text.
    QCOMPARE(formChild<QLabel>(*window, "beiJingTimeLable")->text(), QStringLiteral("BJT 09:00:04  "));
    QVERIFY(window->session().timers()->beijingClockTimer.isActive());
}

// The moc include after this line has to stay: a class with Q_OBJECT declared in a source file
// needs its generated code compiled into the same unit.
PELTO_QTEST_MAIN(TestClassTimers)
#include "tst_classtimers.moc"
