// The main window's road into a class against a local HTTPS server: request order and fields, the
// time lag, the material kind, failures, the join decisions, the channel-join watch, the join and
// exit records, the first-use device check and the web-player copy.
#include "classroom/ClassOverlayTurns.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTransportUpkeep.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetClassRoom.h"
#include "core/ActionLog.h"
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/DeviceDetectingWidget.h"
#include "home/BaseCourseMainWidget.h"
#include "home/ClassJoinService.h"
#include "home/WebPlayerCopy.h"
#include "net/HttpMgr.h"
#include "session/AppContext.h"
#include "session/Supervision.h"
#include "tests/home/GatedWindowHooks.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/promptMessageWidget.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::gatedWindowHooks;
using pelto::test::Scheduled;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// The three paths the local server answers by default. Tests count the requests recorded under
// each path to tell which step of a join has run, so these strings must match what the window
// sends.
const QString kAppConfigPath = QStringLiteral("/PTV1/Config/getAll");
const QString kClassInfoPath = QStringLiteral("/PTV1/PcClass/classInfo");
const QString kKvPath = QStringLiteral("/PTV1/Public/kv");

// Builds the reply envelope as compact JSON. The result code travels in the body, so a refusal
// such as answer(410, ...) still reaches the window with HTTP status 200 when it is served through
// HttpCannedAnswer::json. Without data the "data" key holds an empty object and is not left out.
QByteArray answer(int code, const QString &message, const QJsonObject &data = {})
{
    const QJsonObject object {
        {QStringLiteral("errorCode"), code}, {QStringLiteral("errorMsg"), message}, {QStringLiteral("data"), data}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds the data part of a class info reply. The room id repeats the class id, begin_time is sent
// as a string of seconds, and an empty mainUrl stands for a class without an animation package.
// The cs_ts numbers belong with the clock that init() sets to 1400: 50000 + (1400 - 1000 - 100) /
// 2 - 1400 gives the lag of 48750 ms that the tests expect. Changing one of them means changing
// the expected lags and the begin times too.
QJsonObject classInfo(const QString &classId, qint64 beginSecs, const QString &mainUrl = QString())
{
    return QJsonObject {{QStringLiteral("class_id"), classId}, {QStringLiteral("room_id"), classId},
        {QStringLiteral("begin_time"), QString::number(beginSecs)}, {QStringLiteral("class_time"), 25},
        {QStringLiteral("teacher"), QJsonObject {{QStringLiteral("tid"), QStringLiteral("30001")}}},
        {QStringLiteral("students"), QJsonArray {QJsonObject {{QStringLiteral("sid"), QStringLiteral("20001")}}}},
        {QStringLiteral("material"),
            QJsonObject {{QStringLiteral("animation_course"), QJsonObject {{QStringLiteral("main_url"), mainUrl}}}}},
        {QStringLiteral("cs_ts"),
            QJsonObject {{QStringLiteral("client_local_ts"), 1000}, {QStringLiteral("server_local_ts"), 50000},
                {QStringLiteral("server_delay"), 100}}}};
}

} // namespace

// QtTest calls init() and cleanup() around each data row as well as each plain test, so each run
// gets a new server with no recorded requests. Windows come from makeWindow(), whose hooks write
// to and read from the members below; a window must therefore not outlive this object.
class TestClassJoin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void orderAndFields_data();
    void orderAndFields();
    void timeLagAndMaterial_data();
    void timeLagAndMaterial();
    void classInfoFailure_data();
    void classInfoFailure();
    void joinDecisions();
    void supervisorJoin();
    void earlyJoinNotice_data();
    void earlyJoinNotice();
    void channelJoinWatch();
    void classAsksToReEnter();
    void recordsAndFirstUse();
    void deviceTestBesideAClass();
    void webPlayerCopy();

private:
    std::unique_ptr<BaseCourseMainWidget> makeWindow(const QString &role = QStringLiteral("student"));
    bool joinAndStart(BaseCourseMainWidget *w, const QString &classId);
    void runScheduled(int ms);
    // The key-value records of joining and leaving a class, in the order sent.
    QStringList classRecords() const;

    // Made again by init() for each run, so request counts start from zero. It does not exist yet
    // while a _data() function runs.
    std::unique_ptr<LocalHttpServer> m_server;
    // Calls the window wanted to make later, with their delays. They run only when a test runs
    // them, through runScheduled() or by hand.
    QList<Scheduled> m_scheduled;
    // Each message box asked for since the last clear, oldest first. The handler set in
    // initTestCase() fills it.
    QList<MessageBoxGate::Request> m_boxes;
    // For each box, whether the class window's own announcements (wish notes, guide) waited while it was up.
    QList<bool> m_turnsHeldBesideBox;
    // The button that the handler returns for every box, so it has to be set before the call that
    // may raise one.
    QMessageBox::StandardButton m_boxAnswer = QMessageBox::Ok;
    // The window's device check holds a reference to this flag, so a test can change it while a
    // window exists and the next check sees the new value.
    bool m_devicesUsable = true;
    // Copied into the hooks by makeWindow(), so it takes effect only if set before the window is
    // made.
    QString m_programDir;
};

void TestClassJoin::initTestCase()
{
    pelto::test::trustTestCa();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    // Answers message boxes in place of a user, so no modal loop stops the test. The handler runs
    // at the moment a box would be up, which is why it can look through the live widgets for a
    // class window whose announcements are held. It appends one entry to each list per box, so an
    // index in m_boxes fits m_turnsHeldBesideBox as long as both are cleared together.
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes.append(request);
        bool held = false;
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *window = qobject_cast<ClassWidget *>(widget))
                held = held || window->overlayTurns()->isHeld();
        }
        m_turnsHeldBesideBox.append(held);
        return m_boxAnswer;
    });
}

void TestClassJoin::init()
{
    // The server comes first because the configuration below needs its base URL, and HttpMgr is
    // initialised only after the configuration points there.
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    m_server->reply(kAppConfigPath, HttpCannedAnswer::json(answer(200, QString())));
    m_server->reply(kClassInfoPath, HttpCannedAnswer::json(answer(200, QString(), classInfo("50001", 100))));
    m_server->reply(kKvPath, HttpCannedAnswer::json(answer(200, QString())));
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
    // "0" is the value that the first-use device check leaves behind, so by default no device test
    // opens. Tests that want one write an empty value over it.
    ConfigFile::setValue(QStringLiteral("first_use"), 0, QStringLiteral("device"));
    ConfigFile::setValue(QStringLiteral("minor_novice_guid"), 1, QStringLiteral("device"));
    m_scheduled.clear();
    m_boxes.clear();
    m_boxAnswer = QMessageBox::Ok;
    m_devicesUsable = true;
    m_programDir.clear();
    // A fixed clock makes the lag exact. With 1400 ms here and a lag of 48750 ms the server's time
    // is 50150 ms, that is second 50.
    TestServices::clock().set(1400);
}

void TestClassJoin::cleanup()
{
    // Deleting one window may delete others in the list. The QPointers turn null in that case, and
    // deleting null does nothing, whereas raw pointers would be deleted twice.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // The windows are gone by now, so nothing in them can still use the state, the HTTP manager or
    // the server taken down from here on. The HTTP manager goes before the server it talks to.
    AppContext::instance()->resetClassState();
    ConfigFile::openStore()->clear();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
    // supervisorJoin() sets supervision for the whole process; left on, it would change how later
    // tests join.
    resetSupervisionForTesting();
    TestServices::clock().followSystem();
}

// Points the configuration at the server again with the wanted role, before the window is built.
// The caller owns the window, and it dies with the test function, ahead of cleanup().
std::unique_ptr<BaseCourseMainWidget> TestClassJoin::makeWindow(const QString &role)
{
    TestDevConfig::pointAt(m_server->baseUrl(), role);
    BaseCourseMainWidget::Hooks hooks = gatedWindowHooks(m_scheduled, m_devicesUsable);
    hooks.programDir = m_programDir;
    return std::make_unique<BaseCourseMainWidget>(std::move(hooks));
}

// Joins a class and waits up to 10 s until the window is in it; returns false if that does not
// happen. It suits only joins that send a class info request: raising the class already open sends
// none and would run into the timeout.
bool TestClassJoin::joinAndStart(BaseCourseMainWidget *w, const QString &classId)
{
    const int before = m_server->requests(kClassInfoPath).size();
    w->joinClass(classId);
    return QTest::qWaitFor(
        [&] {
            // The request count must have grown first. When switching from 50001 to 50002, the old
            // class could otherwise satisfy the other conditions before the new join has begun.
            return m_server->requests(kClassInfoPath).size() > before && !w->classJoin()->loading() && w->classRoom()
                && w->classRoom()->isInClass();
        },
        10000);
}

// Runs the recorded calls in the order they were scheduled and checks that each was given the
// delay ms. A wrong delay fails the test and leaves this helper at once, so the calls after it are
// dropped.
void TestClassJoin::runScheduled(int ms)
{
    // The list is copied and emptied before anything runs: a call may schedule another, which then
    // waits for the next runScheduled() instead of changing the list being walked.
    const QList<Scheduled> due = m_scheduled;
    m_scheduled.clear();
    for (const Scheduled &s : due) {
        QCOMPARE(s.ms, ms);
        s.call();
    }
}

QStringList TestClassJoin::classRecords() const
{
    QStringList records;
    for (const HttpRecordedRequest &r : m_server->requests(kKvPath)) {
        // The record is form data of the request. Other key-value records go to the same path, so
        // only those containing "class/" are kept.
        const QString record = r.formValue(QStringLiteral("json_str"));
        if (record.contains(QStringLiteral("class/")))
            records << record;
    }
    return records;
}

void TestClassJoin::orderAndFields_data()
{
    QTest::addColumn<int>("appConfigStatus");
    QTest::addColumn<QByteArray>("appConfigBody");
    QTest::newRow("config ok") << 200 << answer(200, QString());
    // A failed or unreadable configuration must not stop the join: these rows expect the same
    // requests and event ids as the good one.
    QTest::newRow("config 500") << 500 << QByteArray("oops");
    QTest::newRow("config unreadable") << 200 << QByteArray("{not json");
}

void TestClassJoin::orderAndFields()
{
    QFETCH(int, appConfigStatus);
    QFETCH(QByteArray, appConfigBody);
    m_server->reply(kAppConfigPath, appConfigBody, appConfigStatus);
    ActionEventLogFiles logs;
    auto w = makeWindow();
    // The start-up configuration request of the window comes first; the join's requests follow.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kAppConfigPath).size(), 1, 10000);
    // Recording starts only after the start-up request has been seen, so the one configuration
    // request in this list belongs to the join.
    QVector<QString> order;
    connect(m_server.get(), &LocalHttpServer::requestReceived, this,
        [&](const HttpRecordedRequest &r) { order.append(r.path); });

    w->joinClass(QStringLiteral("50001"));
    QTRY_VERIFY(w->classJoin()->loading() && w->classJoin()->loading()->state() == ClassJoinService::kLoadingState);
    // A second join while loading leaves its lines and nothing else.
    w->joinClass(QStringLiteral("50002"));
    QCOMPARE(w->currentClassId(), QStringLiteral("50001"));
    QTRY_VERIFY_WITH_TIMEOUT(w->classRoom() && w->classRoom()->isInClass(), 10000);

    // Key-value and other requests may fall in between at no fixed place; only the order of these
    // two paths is checked.
    order.erase(std::remove_if(order.begin(), order.end(),
                    [](const QString &path) { return path != kAppConfigPath && path != kClassInfoPath; }),
        order.end());
    QCOMPARE(order, (QVector<QString> {kAppConfigPath, kClassInfoPath}));
    const HttpRecordedRequest info = m_server->requests(kClassInfoPath).first();
    QCOMPARE(info.queryValue(QStringLiteral("cid")), QStringLiteral("50001"));
    QVERIFY(info.queryValue(QStringLiteral("client_local_ts")).toLongLong() > 0);
    QCOMPARE(info.queryValue(QStringLiteral("sdk_list_v2")), QStringLiteral("1,5"));

    QStringList ids;
    for (const QString &body : logs.eventBodies()) {
        for (const char *id : {"231", "321", "232"}) {
            // The comma after the number keeps 231 from matching a longer id such as 2310. Bodies
            // are read in log order, and a body holding several of the ids would list them in the
            // order of the inner loop.
            if (body.contains(QStringLiteral("\"event_id\":%1,").arg(QLatin1String(id))))
                ids << QLatin1String(id);
        }
    }
    // 231 appears twice, as does click_join_class below, for two calls of joinClass(), while 321,
    // 232 and the class info request appear once: the second call got no further than its log
    // lines.
    QCOMPARE(ids, (QStringList {"231", "231", "321", "232"}));
    QCOMPARE(m_server->requests(kClassInfoPath).size(), 1);
    QCOMPARE(logs.actions(QStringLiteral("click_join_class")).size(), 2);
}

void TestClassJoin::timeLagAndMaterial_data()
{
    QTest::addColumn<QString>("mainUrl");
    QTest::addColumn<int>("materialType");
    // The H5 class starts loading its package: from the test server, like everything the test reaches.
    QTest::newRow("h5") << "/a/lesson.zip" << 1;
    QTest::newRow("pdf") << "" << 0;
}

void TestClassJoin::timeLagAndMaterial()
{
    QFETCH(QString, mainUrl);
    QFETCH(int, materialType);
    // The rows hold only a path because QtTest runs the _data() function before init() has made
    // the server. The full URL can be put together only here.
    const QString packageUrl = mainUrl.isEmpty() ? QString() : m_server->url(mainUrl);
    m_server->reply(
        kClassInfoPath, HttpCannedAnswer::json(answer(200, QString(), classInfo("50001", 100, packageUrl))));
    auto w = makeWindow();
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    QCOMPARE(ActionLog::instance()->timeOffset(), 48750);
    QCOMPARE(DottingLog::instance()->timeOffset(), 48750);
    QCOMPARE(AppContext::instance()->timeOffset(), 48750);
    // The class is handed the offset the join found.
    QVERIFY(w->classJoin()->classRoom() != nullptr);
    QCOMPARE(w->classJoin()->classRoom()->session().arrival().serverOffsetMs, 48750);
    QCOMPARE(AppContext::instance()->classInfoSwitch(), materialType == 1);
    // joinchannel_timeout absent: 30 s.
    QVERIFY(w->classJoin()->joinCheck()->isActive());
    QCOMPARE(w->classJoin()->joinCheck()->interval(), 30000);
}

void TestClassJoin::classInfoFailure_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("boxSuffix");
    QTest::newRow("410") << answer(410, QStringLiteral("The class has ended")) << "The class has ended"
                         << "";
    QTest::newRow("other code") << answer(500, QStringLiteral("busy")) << ""
                                << "\n[500]";
    // The reply holder itself reports an unreadable answer as a failure with code 0.
    QTest::newRow("unreadable") << QByteArray("{\"errorCode\":200,\"data\":") << ""
                                << "\n[0]";
    QJsonObject wild = classInfo("50001", 100);
    // insert() replaces the valid cs_ts. A value of 1e300 is a readable JSON number but far beyond
    // any 64-bit integer, so the reply parses and the failure has to come from the check of its
    // fields, with code -333.
    wild.insert(QStringLiteral("cs_ts"),
        QJsonObject {{QStringLiteral("client_local_ts"), 1e300}, {QStringLiteral("server_local_ts"), 50000},
            {QStringLiteral("server_delay"), 100}});
    QTest::newRow("wild cs_ts") << answer(200, QString(), wild) << ""
                                << "\n[-333]";
    QJsonObject badMaterial = classInfo("50001", 100);
    badMaterial.insert(QStringLiteral("material"), QStringLiteral("nope"));
    QTest::newRow("material not an object") << answer(200, QString(), badMaterial) << ""
                                            << "\n[-333]";
}

void TestClassJoin::classInfoFailure()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, prompt);
    QFETCH(QString, boxSuffix);
    m_server->reply(kClassInfoPath, HttpCannedAnswer::json(body));
    auto w = makeWindow();
    w->joinClass(QStringLiteral("50001"));
    // The request count is part of the condition because the loading panel may also be absent
    // before the join has got going.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requests(kClassInfoPath).size() == 1 && !w->classJoin()->loading(), 10000);
    // Code 410 shows the server's own message in a prompt inside the window and raises no box. The
    // other rows raise one box with the translated general text, followed by the code on a new
    // line.
    if (!prompt.isEmpty()) {
        QTRY_VERIFY(w->findChild<promptMessageWidget *>());
        QCOMPARE(w->findChild<promptMessageWidget *>()->displayedText(), prompt);
        QVERIFY(m_boxes.isEmpty());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().text,
            Translatelanguage::instance()->translate(QStringLiteral("startclassfailedchecknetwork"), 0) + boxSuffix);
    }
    QVERIFY(!AppContext::instance()->isInClass());
    // The panel is gone: the next join goes through.
    m_server->reply(kClassInfoPath, HttpCannedAnswer::json(answer(200, QString(), classInfo("50001", 100))));
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
}

void TestClassJoin::joinDecisions()
{
    auto w = makeWindow();
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    WidgetClassRoom *first = w->classRoom();

    // The open class is raised without a request.
    const int infoRequests = m_server->requests(kClassInfoPath).size();
    w->joinClass(QStringLiteral("50001"));
    QCOMPARE(w->classRoom(), first);
    QVERIFY(m_boxes.isEmpty());
    QTest::qWait(0);
    QCOMPARE(m_server->requests(kClassInfoPath).size(), infoRequests);

    // Another class: No keeps the open one.
    m_boxAnswer = QMessageBox::No;
    w->joinClass(QStringLiteral("50002"));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, Translatelanguage::instance()->translate(QStringLiteral("switchclass"), 0));
    QCOMPARE(w->classRoom(), first);
    QVERIFY(first->isInClass());

    // Yes closes it and joins the other.
    m_boxAnswer = QMessageBox::Yes;
    // The switch deletes the old container, so from here on it is watched through a QPointer and
    // the raw pointer must not be used.
    QPointer<WidgetClassRoom> old = first;
    m_server->reply(kClassInfoPath, HttpCannedAnswer::json(answer(200, QString(), classInfo("50002", 100))));
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50002")));
    QTRY_VERIFY(old.isNull());
    QCOMPARE(w->classRoom()->classId(), QStringLiteral("50002"));
    w->classRoom()->close();
    QTRY_VERIFY(!w->classRoom());

    // Missing devices: the warning and the device check; the next join skips the check once.
    m_boxes.clear();
    m_boxAnswer = QMessageBox::Ok;
    m_devicesUsable = false;
    w->joinClass(QStringLiteral("50001"));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("camera missing"));
    QVERIFY(!w->classRoom());
    // Stands in for the user closing the device check, which resumes the pending join. The devices
    // are still unusable, so reaching the class with the box count still at 1 shows that the check
    // was skipped.
    SignalQueueMgr::instance()->signalDetectingWidget_closed();
    QTRY_VERIFY_WITH_TIMEOUT(w->classRoom() && w->classRoom()->isInClass(), 10000);
    QCOMPARE(m_boxes.size(), 1);
    w->classRoom()->close();
    QTRY_VERIFY(!w->classRoom());
    // The skip was good for one join. This one checks the devices again and raises the second box.
    w->joinClass(QStringLiteral("50001"));
    QCOMPARE(m_boxes.size(), 2);
}

void TestClassJoin::supervisorJoin()
{
    // Supervision is set before the window exists. The devices are unusable on purpose: a
    // supervisor's join must go through without the warning that stops a student in
    // joinDecisions().
    analysisSupervisionParameter(QStringLiteral("pelto://supervisionClass/?token=t0&classId=50001"));
    QVERIFY(isSupervision());
    m_devicesUsable = false;
    auto w = makeWindow();
    // The window is shown first, so that finding it hidden after the join means the join hid it.
    w->show();
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(!w->isVisible());
}

void TestClassJoin::earlyJoinNotice_data()
{
    // The clock stands at 1400 ms with a lag of 48750 ms: the server's second is 50.
    QTest::addColumn<QString>("role");
    QTest::addColumn<qint64>("beginSecs");
    QTest::addColumn<bool>("told");
    // The server's second is 50, so a class at 3650 is 3600 s away and the teacher is told. A
    // class at 110 is exactly 60 s away, which is not yet more than the limit.
    QTest::newRow("teacher, an hour early") << "teacher" << qint64(50 + 3600) << true;
    QTest::newRow("teacher, 60 s early") << "teacher" << qint64(50 + 60) << false;
    QTest::newRow("student, an hour early") << "student" << qint64(50 + 3600) << false;
}

void TestClassJoin::earlyJoinNotice()
{
    QFETCH(QString, role);
    QFETCH(qint64, beginSecs);
    QFETCH(bool, told);
    m_server->reply(kClassInfoPath, HttpCannedAnswer::json(answer(200, QString(), classInfo("50001", beginSecs))));
    // init() clears m_boxes but not this list. Entries from an earlier test would shift the
    // indexes, and the lookup by notice below would read the wrong box.
    m_turnsHeldBesideBox.clear();
    auto w = makeWindow(role);
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    int notice = -1;
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes.at(i).text.startsWith(QStringLiteral("This class will start in ")))
            notice = i;
    }
    QCOMPARE(notice >= 0, told);
    // One announcement at a time: the class's own wait while the count-down's box is up, and come after it.
    if (notice >= 0)
        QVERIFY(m_turnsHeldBesideBox.at(notice));
    QVERIFY(!w->classRoom()->classWidget()->overlayTurns()->isHeld());
}

void TestClassJoin::channelJoinWatch()
{
    auto w = makeWindow();
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    QSignalSpy timeouts(w->classJoin(), &ClassJoinService::signal_joinchanneltimeout);

    // A join report: no question.
    emit w->classRoom()->signal_joinVideoChannelSuccess(QStringLiteral("50001"), QStringLiteral("20001"));
    // Called directly instead of waiting 30 s for the watch's timer.
    w->classJoin()->checkJoinChannelStatus();
    QCOMPARE(timeouts.count(), 0);

    // Closing: postponed in 5 s steps.
    m_boxAnswer = QMessageBox::No;
    w->classJoin()->setClosingClassRoom(true);
    w->classJoin()->onJoinChannelTimeout();
    QVERIFY(w->classJoin()->joinTimeout()->isActive());
    QCOMPARE(w->classJoin()->joinTimeout()->interval(), ClassJoinService::kClosingPostponeMs);
    QVERIFY(m_boxes.isEmpty());
    w->classJoin()->setClosingClassRoom(false);

    // Without a report the question comes; Yes re-enters after 1000 ms with a new container.
    const int configRequests = m_server->requests(kAppConfigPath).size();
    m_boxAnswer = QMessageBox::Yes;
    // Runs the configuration and class info requests again for the open class. The join report
    // from above no longer counts after that, so the next check finds none and signals the
    // timeout.
    w->classJoin()->requestAppConfig();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requests(kClassInfoPath).size() >= 2 && !w->classJoin()->loading(), 10000);
    w->classJoin()->checkJoinChannelStatus();
    QCOMPARE(timeouts.count(), 1);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().defaultButton, QMessageBox::Yes);
    QVERIFY(!m_boxes.first().parent);
    QTRY_VERIFY(!w->classRoom());
    // Counted once the old container is gone, so that the new container must account for exactly
    // one more configuration request.
    const int before = m_server->requests(kAppConfigPath).size();
    // This runs everything still recorded, including start-up calls of the window, so their delay
    // has to equal the re-entry delay for the check inside to pass.
    runScheduled(ClassJoinService::kReEnterDelayMs);
    QVERIFY(w->classRoom());
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requests(kAppConfigPath).size() == before + 1, 10000);
    QVERIFY(before > configRequests);
}

void TestClassJoin::classAsksToReEnter()
{
    // The class logged out of MQTT for a re-entry: its container goes, and a new one loads the class a
    // moment later.
    auto w = makeWindow();
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    QPointer<WidgetClassRoom> first = w->classRoom();
    // Fetched while the container is alive. Calling mqttLogoutSuccess() on it below takes the
    // place of a real logout, and the window lets go of the container within that call, though the
    // object itself is deleted a little later.
    ClassTransportUpkeep *upkeep = first->classWidget()->session().transportUpkeep();
    const int before = m_server->requests(kAppConfigPath).size();
    // The class's page, kept for the program's run, comes back with the class made again.
    emit first->signal_pageToKeep(QStringLiteral("50001"), 0, 4);
    first->reEnterClass();
    upkeep->mqttLogoutSuccess();
    QVERIFY(!w->classRoom());
    QTRY_VERIFY(first.isNull());
    runScheduled(ClassJoinService::kReEnterDelayMs);
    QVERIFY(w->classRoom());
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requests(kAppConfigPath).size() == before + 1, 10000);
    // The page 4 handed out by the old container arrives in the new one, which is known only once
    // the new class has loaded, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(w->classRoom()->session().arrival().keptPage, 4, 10000);
}

void TestClassJoin::recordsAndFirstUse()
{
    ConfigFile::setValue(QStringLiteral("first_use"), QString(), QStringLiteral("device"));
    auto w = makeWindow(QStringLiteral("teacher"));
    // The two start-up single shots of 1000 ms: the device check on first use, then the guide.
    QCOMPARE(m_scheduled.size(), 2);
    runScheduled(BaseCourseMainWidget::kInitDelayMs);
    QVERIFY(w->findChild<DeviceDetectingWidget *>());
    // The check stores "0" when it runs, so the next start does not offer it again.
    QCOMPARE(ConfigFile::getValue(QStringLiteral("first_use"), QString(), QStringLiteral("device")).toString(),
        QStringLiteral("0"));

    // A teacher joining more than 60 s early is told when the class starts.
    m_server->reply(kClassInfoPath, HttpCannedAnswer::json(answer(200, QString(), classInfo("50001", 48 + 3600))));
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    QTRY_COMPARE(classRecords().size(), 1);
    QVERIFY(classRecords().first().contains(QStringLiteral("class/join")));
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.first().text.startsWith(QStringLiteral("This class will start in ")));
    QVERIFY(w->classJoin()->joinCheck()->isActive());

    w->classRoom()->close();
    QTRY_COMPARE(classRecords().size(), 2);
    const QString exit = classRecords().at(1);
    QVERIFY(exit.contains(QStringLiteral("class/exit")));
    QVERIFY(exit.contains(QStringLiteral("50001")));
    // Leaving the class must stop both timers; one still running could ask about a channel join
    // for a class that is closed.
    QVERIFY(!w->classJoin()->joinCheck()->isActive());
    QVERIFY(!w->classJoin()->joinTimeout()->isActive());
}

void TestClassJoin::deviceTestBesideAClass()
{
    // The teacher's first-use device test is open when a class opens: it closes, and the join does not run
    // again for it.
    ConfigFile::setValue(QStringLiteral("first_use"), QString(), QStringLiteral("device"));
    auto w = makeWindow(QStringLiteral("teacher"));
    runScheduled(BaseCourseMainWidget::kInitDelayMs);
    QPointer<DeviceDetectingWidget> page = w->findChild<DeviceDetectingWidget *>();
    QVERIFY(page && page->isVisible());
    QSignalSpy closed(SignalQueueMgr::instance(), &SignalQueueMgr::signal_detectingWidget_closed);
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    QTRY_VERIFY(page.isNull() || !page->isVisible());
    // This is the signal that resumes a waiting join in joinDecisions(). Here it comes from the
    // join closing the page, and the single class info request below shows that it did not start a
    // second join.
    QCOMPARE(closed.size(), 1);
    QVERIFY(w->deviceTestPage() == nullptr);
    QCOMPARE(m_server->requests(kClassInfoPath).size(), 1);
    w->classRoom()->close();
    // Objects given to deleteLater() are not removed by ordinary event processing at this level.
    // Sending the deferred deletes by hand removes the closed container before its window goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.reset();

    // A class already open when the first-use check comes: no device test beside it, and the next start
    // offers it again.
    ConfigFile::setValue(QStringLiteral("first_use"), QString(), QStringLiteral("device"));
    // The hook ignores the context object of a single shot, so calls recorded for the destroyed
    // window are still in the list and must not be run.
    m_scheduled.clear();
    w = makeWindow(QStringLiteral("teacher"));
    // The start-up calls are set aside so that they can run after the join, which puts the
    // first-use check behind an open class.
    const QList<Scheduled> startUp = m_scheduled;
    m_scheduled.clear();
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    for (const Scheduled &s : startUp)
        s.call();
    QVERIFY(w->findChild<DeviceDetectingWidget *>() == nullptr);
    // The value stays empty because the check did not run, and an empty value is what makes the
    // next start offer it.
    QVERIFY(
        ConfigFile::getValue(QStringLiteral("first_use"), QString(), QStringLiteral("device")).toString().isEmpty());
}

void TestClassJoin::webPlayerCopy()
{
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString shipped = program.filePath(QStringLiteral("animation/dist"));
    QVERIFY(QDir().mkpath(shipped + QStringLiteral("/js")));
    // QVERIFY returns from the lambda only, so a failed open marks the test failed without leaving
    // the test function. The file is flushed and closed when f goes out of scope.
    auto write = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write(shipped + QStringLiteral("/app.js"), "new player");
    write(shipped + QStringLiteral("/index.html"), "<html/>");
    write(shipped + QStringLiteral("/js/part.js"), "part");
    const QString target = animationDir() + QStringLiteral("/dist");
    QVERIFY(QDir().mkpath(target));
    write(target + QStringLiteral("/app.js"), "old player");
    // This file exists only in the target. Its absence at the end shows that the copy replaces the
    // folder instead of merging into it.
    write(target + QStringLiteral("/stale.js"), "stale");
    m_programDir = program.path();

    auto w = makeWindow();
    // The copy begun by the constructor reports its end later, so a spy attached here still
    // catches it. One signal in total means that the two calls below joined no queue.
    QSignalSpy copied(w.get(), &BaseCourseMainWidget::signal_webPlayerCopied);
    // The construction started one; two more requests while it runs start none.
    w->copyWebPlayerIfChanged();
    w->copyWebPlayerIfChanged();
    QTRY_COMPARE(copied.count(), 1);
    QCOMPARE(copied.first().first().toBool(), true);
    QTRY_VERIFY(!webPlayerCopy::isRunning());
    QFile js(target + QStringLiteral("/app.js"));
    QVERIFY(js.open(QIODevice::ReadOnly));
    QCOMPARE(js.readAll(), QByteArray("new player"));
    QVERIFY(QFile::exists(target + QStringLiteral("/js/part.js")));
    QVERIFY(!QFile::exists(target + QStringLiteral("/stale.js")));
    // The ".copying" folder beside the target must not be left behind once the copy has ended.
    QVERIFY(!QDir(target + QStringLiteral(".copying")).exists());

    // Equal players: nothing is copied.
    w->copyWebPlayerIfChanged();
    // With the same content on both sides no copy is even started, so this can be checked at once.
    // Events are then processed to let a late signal show up in the count.
    QVERIFY(!webPlayerCopy::isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(copied.count(), 1);
}

PELTO_QTEST_MAIN(TestClassJoin)
#include "tst_classjoin.moc"
