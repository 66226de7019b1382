// The main window's commands against a local HTTPS server: the server's refresh and restart (602),
// the kick-out (130), the login on another device, logout, quit, the restart and web-launch entry,
// the device-test upload, the start-up key configuration, the account menu and the update prompt.
#include "app/StartOrder.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTransportUpkeep.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetClassRoom.h"
#include "core/ConfigFile.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/QDeviceDetectingWidget.h"
#include "home/BaseCourseMainWidget.h"
#include "home/ClassJoinService.h"
#include "login/LoginInfo.h"
#include "login/LoginWindowBase.h"
#include "login/RememberedLogin.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/StudentApis.h"
#include "platform/media/SoundPlayer.h"
#include "protocol/ClassKickOut.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/RefreshApp.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "session/AppContext.h"
#include "session/AppContext2.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "signal/TencentIMSdk.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeCredentialStore.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "upgrade/QPeltoUpdateWidget.h"
#include "widgets/MessageBoxGate.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::FakeCredentialEntries;
using pelto::test::FakeCredentialStore;
using pelto::test::FakeSdkEngine;
using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

const QString kAppConfigPath = QStringLiteral("/PTV1/Config/getAll");
const QString kByKeyPath = QStringLiteral("/PTV1/Config/getByKey");
const QString kClassInfoPath = QStringLiteral("/PTV1/PcClass/classInfo");
const QString kCheckTokenPath = QStringLiteral("/PTV1/PcClass/checkToken");
const QString kUploadPath = QStringLiteral("/PTV1/PcStudents/uploadDeviceLog");
const QString kKvPath = QStringLiteral("/PTV1/Public/kv");
const QString kWebUrlPath = QStringLiteral("/PTV1/Public/webUrl");
const QString kLoginPath = QStringLiteral("/PTV1/PcStudents/login");
// The uid that ties the test data together: setUid() signs it in, classInfo() lists it as the
// class's student, and keyConfiguration() looks for it in the server's list.
const QString kOwnUid = QStringLiteral("20001");

// Builds the JSON envelope used for every readable server answer here. Leaving out data gives an
// empty object rather than null, so answer(200, QString()) is a success that carries nothing.
QByteArray answer(int code, const QString &message, const QJsonValue &data = QJsonObject())
{
    const QJsonObject object {
        {QStringLiteral("errorCode"), code}, {QStringLiteral("errorMsg"), message}, {QStringLiteral("data"), data}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The class as the server describes it, with classId serving as the room id too. Teacher 30001 is
// also the sender in the refresh and kick-out tests, so changing that id here means changing it
// there.
QJsonObject classInfo(const QString &classId)
{
    return QJsonObject {{QStringLiteral("class_id"), classId}, {QStringLiteral("room_id"), classId},
        {QStringLiteral("begin_time"), QStringLiteral("100")}, {QStringLiteral("class_time"), 25},
        {QStringLiteral("teacher"), QJsonObject {{QStringLiteral("tid"), QStringLiteral("30001")}}},
        {QStringLiteral("students"), QJsonArray {QJsonObject {{QStringLiteral("sid"), kOwnUid}}}},
        {QStringLiteral("cs_ts"),
            QJsonObject {{QStringLiteral("client_local_ts"), 1000}, {QStringLiteral("server_local_ts"), 50000},
                {QStringLiteral("server_delay"), 100}}}};
}

// Sets the id on both current-user singletons because the role is chosen later, in makeWindow(). A
// student window and a teacher window then both see the same uid.
void setUid(const QString &uid)
{
    StudentUserInfo student;
    student.id = uid;
    StudentCurrentUser::instance()->setUserInfo(student);
    TeacherUserInfo teacher;
    teacher.id = uid;
    TeacherCurrentUser::instance()->setUserInfo(teacher);
}

// A classroom message as a peer's program sends it.
QString peerMessage(int type, const QString &sender, const QJsonObject &data)
{
    static int sequence = 0;
    // The members of a braced list are evaluated from left to right, so the increment is done
    // before the uuid reads the counter: the first message gets sequence 1 and uuid cmd-1. The
    // counter is static and is not set back between tests, so no two messages of a run share a
    // uuid.
    const QJsonObject message {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), ++sequence},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 0}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QStringLiteral("cmd-%1").arg(sequence)}, {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// A delayed call that the window asked for. It is recorded with its delay instead of being
// started, and runs only when a test invokes call.
struct Scheduled
{
    int ms;
    std::function<void()> call;
};

// Reaches the request holders the window keeps.
class ProbeWindow : public BaseCourseMainWidget
{
public:
    using BaseCourseMainWidget::BaseCourseMainWidget;
    // These accessors return whatever holder the window has at the moment. A new request can
    // replace it, so a test that follows one request across another keeps its own QPointer, as
    // runningUploadAborted() does.
    EntityNetworkReplyHolder *deviceUpload() const { return deviceLogReply; }
    EntityNetworkReplyHolder *keyConfiguration() const { return appConfig2Reply; }
    EntityNetworkReplyHolder *memberCentre() const { return memberCenterReply; }
};

} // namespace

// Drives a real main window against a local server, with its outside effects replaced by hooks
// that write into the members below. Timers, process exit, opened links and message boxes
// therefore become lists the tests can compare, and nothing waits for the user. Qt Test runs
// init() and cleanup() around each data row, so each row starts with a new server, an emptied
// store and empty lists. A test sets its answers and restart values before makeWindow() when the
// window uses them during start-up.
class TestMainCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refreshApp_data();
    void refreshApp();
    void refreshReEntersOpenClass();
    void refreshFromStudentDropped_data();
    void refreshFromStudentDropped();
    void kickOut_data();
    void kickOut();
    void loginElsewhere();
    void logout();
    void quitWithConfirm();
    void restartEntry_data();
    void restartEntry();
    void deviceUpload_data();
    void deviceUpload();
    void runningUploadAborted();
    void keyConfiguration_data();
    void keyConfiguration();
    void menuAndUpdatePrompt_data();
    void menuAndUpdatePrompt();
    void memberCentre_data();
    void memberCentre();

private:
    std::unique_ptr<ProbeWindow> makeWindow(const QString &role = QStringLiteral("student"));
    // Joins the class and waits until the lesson is running. False means that it did not get there
    // within ten seconds.
    bool joinAndStart(BaseCourseMainWidget *w, const QString &classId);

    std::unique_ptr<LocalHttpServer> m_server;
    QList<Scheduled> m_scheduled;
    QList<MessageBoxGate::Request> m_boxes;
    // The button that the message box handler returns for every box. A test changes it before the
    // action that asks; init() puts it back to Ok.
    QMessageBox::StandardButton m_boxAnswer = QMessageBox::Ok;
    QList<int> m_exits;
    QList<QUrl> m_opened;
    // The pending restart that the hooks report to the window. A kind of -1 means there is none,
    // and the clear hook returns it to that value.
    int m_restartKind = -1;
    QString m_restartClass;
    QString m_restartToken;
    int m_restartClears = 0;
};

void TestMainCommands::initTestCase()
{
    // The server's certificate comes from the test support code, so its CA has to be trusted
    // before the first HTTPS request is made.
    pelto::test::trustTestCa();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    // The clock is set once for the whole run, which keeps class times such as begin_time 100 in
    // classInfo() independent of the real time.
    TestServices::clock().set(1400);
    // Every request is recorded and answered at once, so a command that asks for confirmation
    // returns without blocking. The handler captures this, and the list it fills is emptied in
    // init().
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes.append(request);
        return m_boxAnswer;
    });
    // The credential store reports itself as unavailable, so the login data in logout() goes
    // through the configuration file. Each store the factory makes shares the same entries, which
    // the captured shared pointer keeps alive.
    auto secrets = std::make_shared<FakeCredentialEntries>();
    secrets->available = false;
    RememberedLogin::setSecretStoreFactory([secrets] { return std::make_unique<FakeCredentialStore>(secrets); });
}

void TestMainCommands::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    // Default answers for the requests that most tests do not care about. The web address and
    // login paths are left out; the tests that need them set their own reply. A later reply() for
    // a path replaces the one given here, as kickOut() does for the class information.
    for (const QString &path : {kAppConfigPath, kByKeyPath, kKvPath, kUploadPath, kCheckTokenPath})
        m_server->reply(path, HttpCannedAnswer::json(answer(200, QString())));
    m_server->reply(kClassInfoPath, HttpCannedAnswer::json(answer(200, QString(), classInfo("50001"))));
    // The address has to be in place before HttpMgr is initialised. A new server is made for each
    // row, so the address of the last one must not be carried over.
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
    // Written again for every row because cleanup() empties the whole configuration store.
    ConfigFile::setValue(QStringLiteral("first_use"), 0, QStringLiteral("device"));
    ConfigFile::setValue(QStringLiteral("minor_novice_guid"), 1, QStringLiteral("device"));
    setUid(kOwnUid);
    m_scheduled.clear();
    m_boxes.clear();
    m_boxAnswer = QMessageBox::Ok;
    m_exits.clear();
    m_opened.clear();
    m_restartKind = -1;
    m_restartClass.clear();
    m_restartToken.clear();
    m_restartClears = 0;
}

void TestMainCommands::cleanup()
{
    // Deleting one top-level window can also delete another one in the list, for example a dialog
    // that it owns. The QPointer for that one turns null, and deleting null does nothing. Plain
    // pointers would be deleted twice here.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // Shared state is reset only after the windows are gone, so no window is left to react to it
    // or use it. HttpMgr then goes before the server its requests are addressed to, and init()
    // sets both up again.
    AppContext::instance()->resetClassState();
    SendAndReceiveMsg::instance()->clearClassMembers();
    ConfigFile::openStore()->clear();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

// Makes a window for the given role with all hooks in place. Construction already reads the
// restart hooks and sends requests, so server answers and m_restart values set after this call
// come too late for the start-up.
std::unique_ptr<ProbeWindow> TestMainCommands::makeWindow(const QString &role)
{
    // init() pointed the configuration at the student role; this repeats it with the role the test
    // wants, before the window is constructed.
    TestDevConfig::pointAt(m_server->baseUrl(), role);
    BaseCourseMainWidget::Hooks hooks;
    // The context object is ignored, so a recorded call is not cancelled when its context is
    // destroyed, as a real single shot would be. Run the calls only while the window is alive.
    hooks.singleShot = [this](int ms, QObject *, std::function<void()> call) {
        m_scheduled.append({ms, std::move(call)});
    };
    // Reports the devices as usable and leaves the text argument untouched.
    hooks.deviceCheck = [](QString &) { return true; };
    hooks.exit = [this](int code) { m_exits.append(code); };
    hooks.urlOpener = [this](const QUrl &url) { m_opened.append(url); };
    // The restart hooks read the members at the time of the call, not when the window is made, so
    // the window sees the kind as -1 once it has cleared it.
    hooks.restart.kind = [this] { return m_restartKind; };
    hooks.restart.classId = [this] { return m_restartClass; };
    hooks.restart.token = [this] { return m_restartToken; };
    // Only the kind is reset. The class id and token stay, which lets restartEntry() compare
    // against them after the restart was consumed. The counter shows that clearing happens exactly
    // once.
    hooks.restart.clear = [this] {
        ++m_restartClears;
        m_restartKind = -1;
    };
    // The program's logout window (no in-process restart in this test).
    hooks.loginWindow = &createLoginWindowForLogout;
    auto w = std::make_unique<ProbeWindow>(std::move(hooks));
    // They are dropped without being run, so a later size check on the list counts only what the
    // test itself caused.
    m_scheduled.clear(); // the two start-up single shots
    return w;
}

bool TestMainCommands::joinAndStart(BaseCourseMainWidget *w, const QString &classId)
{
    w->joinClass(classId);
    // The wait ends as soon as all three conditions hold. The container is tested before
    // isInClass() because there is none until the join has made it.
    return QTest::qWaitFor(
        [&] { return !w->classJoin()->loading() && w->classRoom() && w->classRoom()->isInClass(); }, 10000);
}

void TestMainCommands::refreshApp_data()
{
    QTest::addColumn<QString>("ownUid");
    // The uid the message is meant for. The window acts only when it equals ownUid.
    QTest::addColumn<QString>("payloadUid");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("event"); // the 269 line's attribute, empty: none
    QTest::addColumn<bool>("reEnter");
    QTest::addColumn<bool>("restart");
    QTest::newRow("type 1, numeric uid") << kOwnUid << kOwnUid << 1
                                         << R"({"room":"50001","type":1,"remark":1,"user":20001})" << false << false;
    // The expected user value is a quoted string here, while the row above has the bare number
    // 20001: a uid that is not a number is reported as text.
    QTest::newRow("type 1, uid not a number")
        << "stu-7"
        << "stu-7" << 1 << R"({"room":"50001","type":1,"remark":1,"user":"stu-7"})" << false << false;
    QTest::newRow("type 2") << kOwnUid << kOwnUid << 2 << "" << true << false;
    QTest::newRow("type 3") << kOwnUid << kOwnUid << 3 << "" << false << true;
    // Type 3 would restart the program for a matching uid, so this row shows that the uid alone
    // stops it. The next row does the reverse, with the right uid and a type that has no action.
    QTest::newRow("another uid") << kOwnUid << "20002" << 3 << "" << false << false;
    QTest::newRow("another type") << kOwnUid << kOwnUid << 4 << "" << false << false;
}

void TestMainCommands::refreshApp()
{
    QFETCH(QString, ownUid);
    QFETCH(QString, payloadUid);
    QFETCH(int, type);
    QFETCH(QString, event);
    QFETCH(bool, reEnter);
    QFETCH(bool, restart);
    setUid(ownUid);
    ActionEventLogFiles logs;
    auto w = makeWindow();
    w->show();
    MessageCapture capture;
    // No class is open in this test, so the log message is the only trace a re-entry leaves.
    // refreshReEntersOpenClass() checks the effect on a real class.
    const auto reEnters = [&capture] {
        return capture.messages(QtInfoMsg).count(QStringLiteral("signalLogoutMqttToReEnterClassroom"));
    };

    RefreshApp refresh;
    refresh.classid = QStringLiteral("50001");
    refresh.type = type;
    refresh.uid = payloadUid;
    // Emitting the hub's signal directly skips the parsing and the sender check in receiveMsg(),
    // which refreshFromStudentDropped() covers.
    emit SendAndReceiveMsg::instance()->signal_receiveRefreshApp(ImMsgInfo {QStringLiteral("30001")}, refresh);

    // The comma belongs to the pattern: it ends the number, so an id such as 2690 would not match.
    const QStringList monitor = logs.eventBodies().filter(QStringLiteral("\"event_id\":269,"));
    if (event.isEmpty()) {
        QVERIFY(monitor.isEmpty());
    } else {
        QCOMPARE(
            monitor, QStringList {QStringLiteral(R"("event_id":269,"event_name":"it_monitor","attribute":)") + event});
    }
    // Types 2 and 3 act only after their delay.
    QCOMPARE(m_scheduled.size(), (reEnter || restart) ? 1 : 0);
    // Nothing may have happened yet at this point: the action belongs to the recorded call, not to
    // the arrival of the message.
    QCOMPARE(reEnters(), 0);
    QVERIFY(m_exits.isEmpty());
    for (const Scheduled &s : m_scheduled) {
        // The delay is compared as a number and the call is made by hand, so the test does not
        // spend the five seconds.
        QCOMPARE(s.ms, 5000);
        s.call();
    }
    QCOMPARE(reEnters(), reEnter ? 1 : 0);
    // 773 is the exit code a restart leaves with. The hook records it and the process goes on, so
    // the hidden window can still be checked afterwards.
    QCOMPARE(m_exits, restart ? QList<int> {773} : QList<int> {});
    QCOMPARE(w->isVisible(), !restart);
}

void TestMainCommands::refreshReEntersOpenClass()
{
    // The refresh reaches the open class: it logs out of MQTT to be made again.
    auto w = makeWindow();
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    ClassTransportUpkeep *upkeep = w->classRoom()->classWidget()->session().transportUpkeep();
    QVERIFY(!upkeep->isReEnterPending());
    // Joining may have scheduled calls of its own. They are dropped so that the single entry
    // expected below is the refresh.
    m_scheduled.clear();
    RefreshApp refresh;
    refresh.classid = QStringLiteral("50001");
    refresh.type = 2;
    refresh.uid = kOwnUid;
    emit SendAndReceiveMsg::instance()->signal_receiveRefreshApp(ImMsgInfo {QStringLiteral("30001")}, refresh);
    QCOMPARE(m_scheduled.size(), 1);
    QVERIFY(!upkeep->isReEnterPending());
    m_scheduled.takeFirst().call();
    QVERIFY(upkeep->isReEnterPending());
}

void TestMainCommands::refreshFromStudentDropped_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("acts");
    QTest::newRow("the class's teacher") << "30001" << true;
    QTest::newRow("a student of the class") << "20002" << false;
}

void TestMainCommands::refreshFromStudentDropped()
{
    QFETCH(QString, sender);
    QFETCH(bool, acts);
    auto w = makeWindow();
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    // The hub needs the class's members to tell a teacher from a student. Here 30001 is the
    // teacher and 20002 a fellow student, matching the two rows.
    hub->setClassMembers(QStringLiteral("50001"), QStringLiteral("30001"), {kOwnUid, QStringLiteral("20002")});
    RefreshApp refresh;
    refresh.classid = QStringLiteral("50001");
    refresh.type = 3;
    refresh.uid = kOwnUid;
    // This time the message goes in as JSON text, through the same entry a peer's message takes.
    // Type 3 for the user's own uid would schedule a restart, so one scheduled call means it was
    // let through and none means it was dropped.
    hub->receiveMsg(peerMessage(602, sender, refresh.toJson()));
    QCOMPARE(m_scheduled.size(), acts ? 1 : 0);
}

void TestMainCommands::kickOut_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("kickedId");
    QTest::addColumn<bool>("kicked");
    QTest::newRow("same id") << "student"
                             << "Room7x" << true;
    // The joined class is Room7x, so ROOM7X must still count as the same class, while Room8x in
    // the last row must not.
    QTest::newRow("differing only in case") << "student"
                                            << "ROOM7X" << true;
    QTest::newRow("teacher, no sound") << "teacher"
                                       << "room7x" << true;
    QTest::newRow("another class") << "student"
                                   << "Room8x" << false;
}

void TestMainCommands::kickOut()
{
    QFETCH(QString, role);
    QFETCH(QString, kickedId);
    QFETCH(bool, kicked);
    // Replaces the numeric class from init(): an id made of digits could not show that letter case
    // is ignored.
    m_server->reply(kClassInfoPath, HttpCannedAnswer::json(answer(200, QString(), classInfo("Room7x"))));
    auto w = makeWindow(role);
    QVERIFY(joinAndStart(w.get(), QStringLiteral("Room7x")));
    // The window lets go of the container at once, but the object itself is destroyed later. The
    // QPointer follows that second step, which is why it is waited for below while classRoom() is
    // checked directly.
    QPointer<WidgetClassRoom> room = w->classRoom();
    QSignalSpy refreshed(w.get(), &BaseCourseMainWidget::signal_refreshSchedule);
    MessageCapture capture;

    ClassKickOut kick;
    kick.class_id = kickedId;
    emit SendAndReceiveMsg::instance()->signal_receiveClassKickOutMsg(ImMsgInfo {QStringLiteral("30001")}, kick);

    QCOMPARE(refreshed.count(), kicked ? 1 : 0);
    if (kicked) {
        QVERIFY(!w->classRoom());
        QTRY_VERIFY(room.isNull());
    } else {
        QCOMPARE(w->classRoom(), room.data());
        QVERIFY(capture.contains(QStringLiteral("The kicked out classid is not correct")));
    }
    const platform::ISoundPlayer *sound = w->findChild<platform::ISoundPlayer *>();
    // A player exists only for a student who was really kicked out. With a teacher, or with the
    // wrong class id, the window must not have made one.
    QCOMPARE(sound != nullptr, kicked && role == QLatin1String("student"));
    if (sound)
        QVERIFY(sound->media().toLocalFile().endsWith(QStringLiteral("/resources/kickoutclass.wav")));
}

void TestMainCommands::loginElsewhere()
{
    auto w = makeWindow();
    w->show();
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    QPointer<WidgetClassRoom> room = w->classRoom();
    // Stands for the messaging service reporting a login on another device. The class is closed
    // and one box is shown, but the main window stays open.
    emit TencentIMSdk::instance()->signal_onKicked();
    QVERIFY(!w->classRoom());
    QTRY_VERIFY(room.isNull());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(
        m_boxes.first().text, Translatelanguage::instance()->translate(QStringLiteral("loginedonanotherdevice"), 0));
    QVERIFY(w->isVisible());
}

void TestMainCommands::logout()
{
    LoginInfo record;
    record.username = QStringLiteral("15500000001");
    record.shouldRememberPassword = 1;
    // Both flags start at 1 so that the end of the test can tell them apart: logging out turns
    // automatic login off but keeps the remembered password and its digest.
    record.shouldAutoLogin = 1;
    writeStoredLoginRecord(record);
    ConfigFile::setValue(
        ConfigKeys::kLoginDigestStudent, QStringLiteral("0123456789abcdef0123456789abcdef"), ConfigKeys::kGroupUser);
    // Deliberately different from the session the server sets below, so the cookie on the log-out
    // report shows which of the two was used.
    ConfigFile::setValue(ConfigKeys::kPhpSessId, QStringLiteral("sess-1f2e"), ConfigKeys::kGroupSessId);
    // Logging in is given a successful answer, so a sign-in that nobody asked for would go through
    // and appear among the recorded requests.
    m_server->reply(kLoginPath, HttpCannedAnswer::json(answer(200, QString())));
    ActionEventLogFiles logs;
    auto w = makeWindow();
    w->show();
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    QPointer<WidgetClassRoom> room = w->classRoom();
    // The session the server handed out: the log-out tells the server with it.
    m_server->reply(kWebUrlPath,
        HttpCannedAnswer::json(answer(200, QString())).withHeader("Set-Cookie", "PHPSESSID=sess-live-7a1c; path=/"));
    {
        // The owner lives only for this block, so the request that fetched the session is finished
        // and gone before the log-out begins.
        QObject owner;
        EntityNetworkReplyHolder *holder = StudentApis::instance()->getWebUrl(&owner);
        QSignalSpy done(holder, &EntityNetworkReplyHolder::signal_onFinish);
        QVERIFY(done.wait(10000));
    }
    // Other records are posted to the same path, so the reports are picked out by their content.
    // The list is built anew on each call, which lets the wait below poll it.
    const auto logoutReports = [this] {
        QList<HttpRecordedRequest> found;
        for (const HttpRecordedRequest &r : m_server->requests(kKvPath)) {
            if (r.formValue(QStringLiteral("json_str")).contains(QStringLiteral("\"user/logout\"")))
                found << r;
        }
        return found;
    };

    QVERIFY(w->logout());
    QTRY_COMPARE_WITH_TIMEOUT(logoutReports().size(), 1, 10000);
    QCOMPARE(logoutReports().first().cookie("PHPSESSID"), QByteArray("sess-live-7a1c"));

    LoginWindowBase *login = nullptr;
    // The test gets no pointer to the login window that the hook creates, so it is looked up among
    // the top-level widgets. cleanup() deletes it.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<LoginWindowBase *>(top))
            login = candidate;
    }
    QVERIFY(login);
    QVERIFY(login->isVisible());
    QVERIFY(!login->shouldAutoLogin());
    const auto fields = login->findChildren<QLineEdit *>();
    QVERIFY(std::any_of(
        fields.cbegin(), fields.cend(), [](const QLineEdit *e) { return e->text() == QLatin1String("15500000001"); }));
    QVERIFY(!w->isVisible());
    QTRY_VERIFY(room.isNull());
    QVERIFY(logs.eventBodies().contains(QStringLiteral(R"("event_id":208,"event_name":"user_logout")")));
    // The stored session counts as removed whether its key is missing or holds an empty text.
    QVERIFY(!ConfigFile::getValue(ConfigKeys::kPhpSessId, QString(), ConfigKeys::kGroupSessId).isValid()
        || ConfigFile::getValue(ConfigKeys::kPhpSessId, QString(), ConfigKeys::kGroupSessId).toString().isEmpty());
    LoginInfo stored;
    QVERIFY(loginInfoFromJson(readStoredLoginRecord(), stored));
    QCOMPARE(stored.shouldAutoLogin, 0);
    QCOMPARE(stored.shouldRememberPassword, 1);
    QCOMPARE(ConfigFile::getValue(ConfigKeys::kLoginDigestStudent, QString(), ConfigKeys::kGroupUser).toString(),
        QStringLiteral("0123456789abcdef0123456789abcdef"));
    // The window signs in by nothing of its own: a request sent after it arrives alone.
    QObject barrier;
    EntityNetworkReplyHolder *later = StudentApis::instance()->getAppConfig(&barrier);
    QSignalSpy finished(later, &EntityNetworkReplyHolder::signal_onFinish);
    QVERIFY(finished.wait(10000));
    QVERIFY(m_server->requests(kLoginPath).isEmpty());
}

void TestMainCommands::quitWithConfirm()
{
    auto w = makeWindow();
    w->show();
    QVERIFY(joinAndStart(w.get(), QStringLiteral("50001")));
    QPointer<WidgetClassRoom> room = w->classRoom();

    // Refusing comes first, on the same window: both it and the class must be untouched, which the
    // second half then relies on.
    m_boxAnswer = QMessageBox::No;
    QVERIFY(!w->closeWithConfirm());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, Translatelanguage::instance()->translate(QStringLiteral("suretoleaveplatform"), 0));
    QVERIFY(w->isVisible());
    QCOMPARE(w->classRoom(), room.data());

    m_boxAnswer = QMessageBox::Yes;
    // The spy starts after the refused attempt, so the count of 1 belongs to the accepted one.
    QSignalSpy closed(SignalQueueMgr::instance(), &SignalQueueMgr::signal_mainAppClosed);
    QVERIFY(w->closeWithConfirm());
    QVERIFY(!w->isVisible());
    QTRY_VERIFY(room.isNull());
    QCOMPARE(closed.count(), 1);
}

void TestMainCommands::restartEntry_data()
{
    QTest::addColumn<int>("kind");
    // Matters only for kind 1, which checks its token with the server. The kind 3 row does not
    // look at that request, so its 0 is just a filler.
    QTest::addColumn<int>("tokenAnswer"); // the token check's code
    QTest::addColumn<bool>("joins");
    QTest::addColumn<bool>("refusedShown");
    QTest::newRow("restart into the class") << 3 << 0 << true << false;
    QTest::newRow("web launch, token accepted") << 1 << 200 << true << false;
    QTest::newRow("web launch, token refused") << 1 << 410 << false << true;
}

void TestMainCommands::restartEntry()
{
    QFETCH(int, kind);
    QFETCH(int, tokenAnswer);
    QFETCH(bool, joins);
    QFETCH(bool, refusedShown);
    const QString token = QStringLiteral("tk-93be1d7c55");
    m_server->reply(kCheckTokenPath, HttpCannedAnswer::json(answer(tokenAnswer, QStringLiteral("token refused"))));
    m_restartKind = kind;
    m_restartClass = QStringLiteral("50001");
    m_restartToken = token;
    // Capturing starts before the window exists, so the last check, that the token never appears
    // in the log, includes everything written during start-up.
    MessageCapture capture;
    auto w = makeWindow();
    if (kind == 1) {
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kCheckTokenPath).size(), 1, 10000);
        QCOMPARE(m_server->requests(kCheckTokenPath).first().formValue(QStringLiteral("class_id")), m_restartClass);
        // A web launch is cleared only some time after construction, so it is waited for. A kind 3
        // restart skips this block and must already be cleared when the constructor returns.
        QTRY_COMPARE_WITH_TIMEOUT(m_restartClears, 1, 10000);
    }
    QCOMPARE(m_restartClears, 1);
    if (joins) {
        QTRY_VERIFY_WITH_TIMEOUT(w->classRoom() && w->classRoom()->isInClass(), 10000);
        QCOMPARE(w->currentClassId(), m_restartClass);
    } else {
        // A join would have made the container at once.
        QVERIFY(!w->classRoom());
        QVERIFY(m_server->requests(kClassInfoPath).isEmpty());
    }
    const bool shown = std::any_of(m_boxes.cbegin(), m_boxes.cend(), [](const MessageBoxGate::Request &r) {
        return r.text == Translatelanguage::instance()->translate(QStringLiteral("checkTokenForWebLaunch"), 0);
    });
    QCOMPARE(shown, refusedShown);
    // A restart sends no login record.
    QVERIFY(m_server->requests(kKvPath).isEmpty()
        || !m_server->requests(kKvPath)
                .first()
                .formValue(QStringLiteral("json_str"))
                .contains(QStringLiteral("user/login")));
    QVERIFY(!capture.text().contains(token));
}

void TestMainCommands::deviceUpload_data()
{
    QTest::addColumn<QString>("role");
    // The overall result is 1 only if all three states are exactly 1. The rows with 0, -1 and 2
    // each break this with a single value and give -1.
    QTest::addColumn<QList<int>>("states"); // audio, video, mic
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("result");
    QTest::newRow("student, all usable") << "student" << QList<int> {1, 1, 1} << "12"
                                         << "1";
    QTest::newRow("teacher, all usable") << "teacher" << QList<int> {1, 1, 1} << "13"
                                         << "1";
    QTest::newRow("camera failed") << "student" << QList<int> {1, 0, 1} << "12"
                                   << "-1";
    QTest::newRow("microphone untested") << "student" << QList<int> {1, 1, -1} << "12"
                                         << "-1";
    QTest::newRow("a state of 2") << "teacher" << QList<int> {2, 1, 1} << "13"
                                  << "-1";
}

void TestMainCommands::deviceUpload()
{
    QFETCH(QString, role);
    QFETCH(QList<int>, states);
    QFETCH(QString, source);
    QFETCH(QString, result);
    auto w = makeWindow(role);
    // Uses the signal, so the window's connection to it is tested too; runningUploadAborted()
    // calls the slot itself.
    emit SignalQueueMgr::instance()->signal_UpdateDeviceInfo(states.at(0), states.at(1), states.at(2));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kUploadPath).size(), 1, 10000);
    const HttpRecordedRequest sent = m_server->requests(kUploadPath).first();
    QCOMPARE(sent.formValue(QStringLiteral("source")), source);
    QCOMPARE(sent.formValue(QStringLiteral("result")), result);
    // The single states are sent as they came, next to the combined result: {1, 1, -1} gives mic
    // -1 and result -1, with audio and video still 1.
    QCOMPARE(sent.formValue(QStringLiteral("audio")), QString::number(states.at(0)));
    QCOMPARE(sent.formValue(QStringLiteral("video")), QString::number(states.at(1)));
    QCOMPARE(sent.formValue(QStringLiteral("mic")), QString::number(states.at(2)));
}

void TestMainCommands::runningUploadAborted()
{
    // The server never answers, which keeps the first upload running when the second one starts.
    m_server->reply(kUploadPath, HttpCannedAnswer::ofKind(HttpCannedAnswer::Kind::Hang));
    auto w = makeWindow();
    w->slot_UploadDevTestingInfo(1, 1, 1);
    QPointer<EntityNetworkReplyHolder> first = w->deviceUpload();
    QVERIFY(first);
    QSignalSpy aborted(first.data(), &EntityNetworkReplyHolder::signal_onAbort);
    w->slot_UploadDevTestingInfo(1, 0, 1);
    QTRY_COMPARE(aborted.count(), 1);
    // This holds whether or not the first holder is already destroyed: if it is, data() is null
    // and the check says that the window has a new one.
    QVERIFY(w->deviceUpload() != first.data());
    QTRY_VERIFY(first.isNull());
}

void TestMainCommands::keyConfiguration_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("agcOff");
    // The value of disable_micphone_agc is JSON inside a string, with the uids separated by
    // commas. For the first row it reads {"tids":"","sids":"20005,20001"}, which contains the
    // user's own uid.
    const auto config = [](const QString &sids) {
        return answer(200, QString(),
            QJsonObject {{QStringLiteral("it_support"), QStringLiteral("call 400")},
                {QStringLiteral("disable_micphone_agc"), QStringLiteral(R"({"tids":"","sids":"%1"})").arg(sids)},
                {QStringLiteral("AgoraCaptureTypePC"), 2}});
    };
    QTest::newRow("user on the list") << config(QStringLiteral("20005,20001")) << true << true;
    QTest::newRow("user not on the list") << config(QStringLiteral("20005")) << true << false;
    // The JSON breaks off in the middle, so none of it may be stored.
    QTest::newRow("unreadable") << QByteArray("{\"errorCode\":200,\"data\":{") << false << false;
}

void TestMainCommands::keyConfiguration()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, stored);
    QFETCH(bool, agcOff);
    auto script = std::make_shared<pelto::test::FakeSdkScript>();
    // The fake engines have to be registered before AVSDK::init(), which would otherwise have none
    // to create. The script is shared with them, and its journal lists the calls they received.
    FakeSdkEngine::registerFactories(script);
    QCOMPARE(AVSDK::init(QStringLiteral("{}")), 0);
    // AppContext2 outlives the rows. Without this reset the unreadable row would still find the
    // values stored by the row before it.
    AppContext2::instance()->setAppConfig2(AppConfig2 {});
    m_server->reply(kByKeyPath, HttpCannedAnswer::json(body));
    auto w = makeWindow();
    // The constructor has already sent the request. Its answer needs the event loop, which wait()
    // runs, so the spy is connected in time.
    QSignalSpy finished(w->keyConfiguration(), &EntityNetworkReplyHolder::signal_onFinish);
    QVERIFY(finished.wait(10000));
    const HttpRecordedRequest sent = m_server->requests(kByKeyPath).first();
    QCOMPARE(
        sent.queryValue(QStringLiteral("keys")), QStringLiteral("it_support,disable_micphone_agc,AgoraCaptureTypePC"));
    QCOMPARE(AppContext2::instance()->itSupport(), stored ? QStringLiteral("call 400") : QString());
    // 2 comes from the answer. 3 is what a freshly reset configuration reports, so it shows that
    // the unreadable answer changed nothing.
    QCOMPARE(AppContext2::instance()->agoraCaptureType(), stored ? 2 : 3);
    QCOMPARE(script->journal.contains(QStringLiteral("1:disableAgoraMicphoneAgc()")), agcOff);
    // cleanup() does not touch the SDK, so this test takes its fake engines down itself: first the
    // proxy, then the factories.
    Singleton<SDKProxy>::destroy();
    AVSDK::SDKGroup::clearEngineFactories();
}

void TestMainCommands::menuAndUpdatePrompt_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("menuText");
    // Whether answering the prompt opens the device check, which is so for the student only.
    QTest::addColumn<bool>("popup");
    QTest::newRow("student") << "student"
                             << "退出登录" << true;
    QTest::newRow("teacher") << "teacher"
                             << "logout" << false;
}

void TestMainCommands::menuAndUpdatePrompt()
{
    QFETCH(QString, role);
    QFETCH(QString, menuText);
    QFETCH(bool, popup);
    auto w = makeWindow(role);
    w->initMenu();
    QVERIFY(w->accountMenu());
    QCOMPARE(w->accountMenu()->actions().size(), 1);
    QCOMPARE(w->accountMenu()->actions().first()->text(), menuText);

    QPeltoUpdateWidget prompt({});
    w->setUpdateWidget(&prompt);
    // Index 2 opens no device check in either role. It is sent first, while no such widget can be
    // left over from another answer.
    emit prompt.SendClickedBtnsMessage(2);
    QVERIFY(!w->findChild<QDeviceDetectingWidget *>());
    for (int index : {0, 1}) {
        emit prompt.SendClickedBtnsMessage(index);
        QDeviceDetectingWidget *check = w->findChild<QDeviceDetectingWidget *>();
        QCOMPARE(check != nullptr, popup);
        if (check) {
            QVERIFY(check->isVisible() || !w->isVisible());
            // Hidden again so that the second index does not start with the check from the first
            // one still on screen.
            check->hide();
        }
    }
}

void TestMainCommands::memberCentre_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://members.example/center?type=1" << true;
    QTest::newRow("http") << "http://members.example/center" << true;
    // Only the http and https rows are opened. The address comes from the server, so other
    // schemes, such as a local file or a script, must not reach the URL opener.
    QTest::newRow("a file") << "file:///etc/passwd" << false;
    QTest::newRow("another scheme") << "javascript:alert(1)" << false;
}

void TestMainCommands::memberCentre()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    m_server->reply(
        kWebUrlPath, HttpCannedAnswer::json(answer(200, QString(), QJsonObject {{QStringLiteral("url"), url}})));
    auto w = makeWindow();
    w->requestMemberCenterUrl();
    QSignalSpy finished(w->memberCentre(), &EntityNetworkReplyHolder::signal_onFinish);
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_server->requests(kWebUrlPath).first().queryValue(QStringLiteral("type")), QStringLiteral("1"));
    // Comparing the whole list also catches an address that was opened twice or changed on the
    // way.
    QCOMPARE(m_opened, opened ? QList<QUrl> {QUrl(url)} : QList<QUrl> {});
}

PELTO_QTEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
