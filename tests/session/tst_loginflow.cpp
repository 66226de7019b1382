/*
 * Runs whole logins against a local HTTP server and checks what each one leaves behind. A test
 * sets a canned answer for a path, builds a flow with makeFlow, starts a login and waits for its
 * signals, then looks at the role's user, the broker list, the stored session id, the restart
 * callback and the event logs. Much of that state is process-wide, so init gives it known start
 * values and cleanup clears what a login stored. The server has to exist before makeFlow, which
 * passes its base address to the configuration.
 */
#include "core/ConfigFile.h"
#include "core/GlobalDataMgr.h"
#include "core/SignalQueueMgr.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "session/LoginFlow.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

using namespace pelto::test;

namespace {

// answerTakenOnce searches the whole captured log text for this value and for kDigest, so both
// must be strings that no unrelated message would contain.
const QString kSessionId = QStringLiteral("sess93c1d0e7");
const QString kDigest = QStringLiteral("e10adc3949ba59abbe56e057f20f883e");
const QString kStudentLogin = QStringLiteral("/PTV1/PcStudents/login");
const QString kTeacherLogin = QStringLiteral("/PTV1/PcTeacher/login");
const QString kSmsLogin = QStringLiteral("/PTV1/PcStudents/loginBySms");
const QString kStudentInfo = QStringLiteral("/PTV1/PcStudents/info");

// An empty broker array leaves the mqtt_list key out altogether, so the rows without brokers test
// a missing key and not an empty list.
QByteArray loginAnswer(const QString &id, const QJsonArray &brokers)
{
    QJsonObject data {{QStringLiteral("id"), id}, {QStringLiteral("nickname"), QStringLiteral("Ilse")}};
    if (!brokers.isEmpty())
        data.insert(QStringLiteral("mqtt_list"), brokers);
    const QJsonObject answer {
        {QStringLiteral("errorCode"), 200}, {QStringLiteral("errorMsg"), QString()}, {QStringLiteral("data"), data}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QString storedSessionId()
{
    return ConfigFile::getValue(ConfigKeys::kPhpSessId, QString(), ConfigKeys::kGroupSessId).toString();
}

} // namespace

class TestLoginFlow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answerTakenOnce_data();
    void answerTakenOnce();
    void unreadableAnswerChangesNothing_data();
    void unreadableAnswerChangesNothing();
    void loginKinds_data();
    void loginKinds();
    void newLoginDropsTheRunningOne();
    void cancelEndsInAbort();

private:
    // The flow of that role, with the built-in role set to match (the user id follows it).
    std::unique_ptr<LoginFlow> makeFlow(LoginFlow::Role role);

    // Replaced for each row, so request counts start at zero and the base address of an earlier
    // row is no longer valid.
    std::unique_ptr<LocalHttpServer> m_server;
    // Filled by the callback that makeFlow hands to the flow, one user id per requested restart,
    // so its length also counts the restarts.
    QStringList m_restartedFor;
};

void TestLoginFlow::initTestCase()
{
    // Done once, ahead of the first init, because every server there is started with the test
    // certificate.
    trustTestCa();
}

void TestLoginFlow::init()
{
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    m_restartedFor.clear();
    StudentCurrentUser::instance()->setUserInfo(StudentUserInfo());
    TeacherCurrentUser::instance()->setUserInfo(TeacherUserInfo());
    // Port 7 marks the old list and port 9 the list in a fresh answer, so a kept list can be told
    // from a replaced one.
    GlobalDataMgr::instance()->setMqttAddrList({QStringLiteral("tcp://127.0.0.1:7")});
}

void TestLoginFlow::cleanup()
{
    // A successful student login leaves its session id in this store, while the teacher rows and
    // unreadableAnswerChangesNothing expect to find none.
    ConfigFile::openStore()->clear();
    // The client side is taken down before the server it talks to.
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

// The callback only notes the user id, so no messaging has to run in these tests. It captures
// this, which is valid because each flow is a local of a test function and ends before the test
// object does.
std::unique_ptr<LoginFlow> TestLoginFlow::makeFlow(LoginFlow::Role role)
{
    TestDevConfig::pointAt(
        m_server->baseUrl(), role == LoginFlow::Role::Student ? QStringLiteral("student") : QStringLiteral("teacher"));
    return std::make_unique<LoginFlow>(role, [this](const QString &uid) { m_restartedFor << uid; });
}

// One successful answer fills the role's user, the brokers and the messaging restart; only the
// student's web session is kept, and neither the session id nor the digest reaches the log.
void TestLoginFlow::answerTakenOnce_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QJsonArray>("brokers");
    QTest::addColumn<QStringList>("brokersAfter");
    // Must equal the list that init sets, since the rows without brokers expect it unchanged.
    const QStringList previous {QStringLiteral("tcp://127.0.0.1:7")};
    const QJsonArray fresh {QStringLiteral("tcp://127.0.0.1:9")};
    QTest::newRow("student, new brokers") << true << fresh << QStringList {QStringLiteral("tcp://127.0.0.1:9")};
    QTest::newRow("student, no brokers") << true << QJsonArray() << previous;
    QTest::newRow("teacher, new brokers") << false << fresh << QStringList {QStringLiteral("tcp://127.0.0.1:9")};
    QTest::newRow("teacher, no brokers") << false << QJsonArray() << previous;
}

void TestLoginFlow::answerTakenOnce()
{
    QFETCH(bool, student);
    QFETCH(QJsonArray, brokers);
    QFETCH(QStringList, brokersAfter);
    const QString id = student ? QStringLiteral("20007") : QStringLiteral("30007");
    const QString path = student ? kStudentLogin : kTeacherLogin;
    // The cookie is sent to both roles. The empty store expected for the teacher thus shows that
    // the session id was not kept, rather than that it never came.
    m_server->reply(path,
        HttpCannedAnswer::json(loginAnswer(id, brokers))
            .withHeader("Set-Cookie", "PHPSESSID=" + kSessionId.toLatin1() + "; path=/"));
    // Both recorders are set up before the flow exists, so they cover everything the login writes.
    ActionEventLogFiles logs;
    MessageCapture capture;
    auto flow = makeFlow(student ? LoginFlow::Role::Student : LoginFlow::Role::Teacher);
    QSignalSpy succeeded(flow.get(), &LoginFlow::signal_succeeded);
    QSignalSpy failed(flow.get(), &LoginFlow::signal_failed);

    flow->loginWithDigest(QStringLiteral("ilse"), kDigest);
    // wait() counts only signals emitted after it is called, so this also requires that success is
    // reported from the event loop and not from inside loginWithDigest.
    QVERIFY(succeeded.wait(5000));
    QCOMPARE(failed.count(), 0);
    QVERIFY(!flow->currentRequest());
    QCOMPARE(m_server->requests(path).size(), 1);
    // The digest goes out unchanged as the password field.
    QCOMPARE(m_server->requests(path).first().formValue(QStringLiteral("password")), kDigest);

    QCOMPARE(
        student ? StudentCurrentUser::instance()->userInfo().id : TeacherCurrentUser::instance()->userInfo().id, id);
    QCOMPARE(GlobalDataMgr::instance()->mqttAddrList(), brokersAfter);
    // Comparing the whole list checks the id and also that the restart was requested exactly once.
    QCOMPARE(m_restartedFor, QStringList {id});
    QCOMPARE(logs.actions(QStringLiteral("user_login_ok")), QStringList {QStringLiteral("normal|{userid:%1}").arg(id)});
    QCOMPARE(storedSessionId(), student ? kSessionId : QString());
    // Both values really passed through this login, the digest in the request and the session id
    // in the answer, so their absence from the log means something.
    for (const QString &secret : {kSessionId, kDigest})
        QVERIFY2(!capture.text().contains(secret), qPrintable(capture.text()));
}

void TestLoginFlow::unreadableAnswerChangesNothing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("empty") << QString();
    // Breaks off after the id, with both braces still open, although the code and the id could
    // already be read.
    QTest::newRow("cut off") << QStringLiteral("{\"errorCode\":200,\"data\":{\"id\":\"1\"");
    // Well-formed JSON, but the top level is an array.
    QTest::newRow("array") << QStringLiteral("[{\"data\":{\"id\":\"1\"}}]");
    // With two data keys the result would depend on which one the parser keeps: the first has an
    // id, the second has none. The answer has to be refused as a whole.
    QTest::newRow("key twice") << QStringLiteral("{\"errorCode\":200,\"data\":{\"id\":\"1\"},\"data\":{}}");
}

void TestLoginFlow::unreadableAnswerChangesNothing()
{
    QFETCH(QString, answer);
    ActionEventLogFiles logs;
    auto flow = makeFlow(LoginFlow::Role::Student);
    // The text is handed over directly and no request is made, so the checks below cover only the
    // taking of the answer. They compare against the start values from init; an accepted answer
    // would, for instance, leave id 1 in the student user.
    QVERIFY(!flow->acceptAnswer(answer));
    QVERIFY(m_restartedFor.isEmpty());
    QVERIFY(StudentCurrentUser::instance()->userInfo().id.isEmpty());
    QCOMPARE(GlobalDataMgr::instance()->mqttAddrList(), QStringList {QStringLiteral("tcp://127.0.0.1:7")});
    QVERIFY(logs.actions(QStringLiteral("user_login_ok")).isEmpty());
    QVERIFY(storedSessionId().isEmpty());
}

// Each kind of login asks its own address and writes its own events; a server failure ends in the
// failure signal with the server's code.
void TestLoginFlow::loginKinds_data()
{
    // The kind travels as an int, which needs no meta-type registration of the enum; loginKinds
    // casts it back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QStringList>("events");
    const QString start = QStringLiteral("\"event_id\":204,\"event_name\":\"user_login_start\"");
    const QString success = QStringLiteral("\"event_id\":205,\"event_name\":\"user_login_success\"");
    // The error attribute repeats the errorMsg of the refusal in loginKinds, so the two texts must
    // change together.
    const QString failure
        = QStringLiteral("\"event_id\":206,\"event_name\":\"user_login_failure\",\"attribute\":{\"error\":\"no\"}");
    const QString request = QStringLiteral("\"event_id\":209,\"event_name\":\"user_login_request\"");
    const QString smsStart = QStringLiteral("\"event_id\":411,\"event_name\":\"user_sms_login_start\"");
    const QString smsSuccess = QStringLiteral("\"event_id\":412,\"event_name\":\"user_sms_login_success\"");
    const QString smsFailure
        = QStringLiteral("\"event_id\":413,\"event_name\":\"user_sms_login_failure\",\"attribute\":{\"error\":\"no\"}");
    const QString infoStart = QStringLiteral("\"event_id\":414,\"event_name\":\"user_get_login_info_start\"");
    const QString infoSuccess = QStringLiteral("\"event_id\":415,\"event_name\":\"user_get_login_info_success\"");
    const int password = static_cast<int>(LoginFlow::Kind::Password);
    const int sms = static_cast<int>(LoginFlow::Kind::SmsCode);
    const int saved = static_cast<int>(LoginFlow::Kind::SavedSession);
    QTest::newRow("password") << password << kStudentLogin << true << QStringList {request, start, success};
    QTest::newRow("password, refused") << password << kStudentLogin << false << QStringList {request, start, failure};
    // The SMS events enclose the general start and end events. The order in each list matters,
    // because the lists are compared entry by entry.
    QTest::newRow("sms code") << sms << kSmsLogin << true << QStringList {smsStart, start, success, smsSuccess};
    QTest::newRow("sms code, refused") << sms << kSmsLogin << false
                                       << QStringList {smsStart, start, failure, smsFailure};
    QTest::newRow("saved session") << saved << kStudentInfo << true
                                   << QStringList {infoStart, start, success, infoSuccess};
    // A refused saved session ends with the general failure event alone; there is no closing event
    // of its own as in the SMS rows.
    QTest::newRow("saved session, refused")
        << saved << kStudentInfo << false << QStringList {infoStart, start, failure};
}

void TestLoginFlow::loginKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(bool, succeeds);
    QFETCH(QStringList, events);
    // The refusal is expressed by the errorCode in the body. 401 is the code expected back in the
    // failure signal.
    const QByteArray refusal = R"({"errorCode":401,"errorMsg":"no","data":{}})";
    m_server->reply(path, succeeds ? loginAnswer(QStringLiteral("20008"), {}) : refusal);
    ActionEventLogFiles logs;
    auto flow = makeFlow(LoginFlow::Role::Student);
    QSignalSpy succeeded(flow.get(), &LoginFlow::signal_succeeded);
    QSignalSpy failed(flow.get(), &LoginFlow::signal_failed);
    switch (static_cast<LoginFlow::Kind>(kind)) {
    case LoginFlow::Kind::Password:
        flow->loginWithDigest(QStringLiteral("15500000008"), kDigest);
        break;
    case LoginFlow::Kind::SmsCode:
        flow->loginBySmsCode(QStringLiteral("4711"));
        break;
    case LoginFlow::Kind::SavedSession:
        flow->loginWithSavedSession();
        break;
    }
    // The kind must be known as soon as the login call returns, before an answer has arrived.
    QCOMPARE(static_cast<int>(flow->kind()), kind);
    // Waits for either outcome, so a wrong one fails at the next comparison instead of running
    // into the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() + failed.count() == 1, 5000);
    QCOMPARE(succeeded.count(), succeeds ? 1 : 0);
    if (!succeeds)
        QCOMPARE(failed.first().first().value<BaseEntity>().errorCode, 401);
    QCOMPARE(m_server->requests(path).size(), 1);
    // The login's own events, without the host look-up and the transport's failure record.
    const QStringList written
        = logs.eventBodies().filter(QRegularExpression(QStringLiteral("^\"event_id\":(20\\d|41\\d),")));
    // The filter keeps ids 200 to 209 and 410 to 419 in the order written. A surplus or misplaced
    // login event therefore fails the test just as a missing one does.
    QCOMPARE(written, events);
}

void TestLoginFlow::newLoginDropsTheRunningOne()
{
    // The delay keeps the first request unanswered while the second login starts.
    m_server->reply(kTeacherLogin, HttpCannedAnswer::json(loginAnswer(QStringLiteral("30009"), {})).delayed(200));
    auto flow = makeFlow(LoginFlow::Role::Teacher);
    QSignalSpy succeeded(flow.get(), &LoginFlow::signal_succeeded);
    QSignalSpy aborted(flow.get(), &LoginFlow::signal_aborted);
    flow->loginWithDigest(QStringLiteral("ilse"), kDigest);
    // QPointer becomes null when the holder is deleted, which is how the test later sees that the
    // dropped request is gone.
    QPointer<EntityNetworkReplyHolder> first = flow->currentRequest();
    QVERIFY(first);
    flow->loginWithDigest(QStringLiteral("ilse"), kDigest);
    QVERIFY(flow->currentRequest() != first.data());
    QVERIFY(succeeded.wait(5000));
    // The dropped request reports nothing: one success, no abort, one messaging restart.
    QTRY_VERIFY(first.isNull());
    // Counted only after the first holder has been deleted, so a late signal caused by it would
    // already be included.
    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(aborted.count(), 0);
    QCOMPARE(m_restartedFor, QStringList {QStringLiteral("30009")});
}

void TestLoginFlow::cancelEndsInAbort()
{
    // Two seconds leave time to cancel before the answer can arrive.
    m_server->reply(kTeacherLogin, HttpCannedAnswer::json(loginAnswer(QStringLiteral("30010"), {})).delayed(2000));
    ActionEventLogFiles logs;
    auto flow = makeFlow(LoginFlow::Role::Teacher);
    QSignalSpy started(flow.get(), &LoginFlow::signal_started);
    QSignalSpy aborted(flow.get(), &LoginFlow::signal_aborted);
    QSignalSpy succeeded(flow.get(), &LoginFlow::signal_succeeded);
    // The queue is a singleton shared by the process, but a spy records only what is emitted after
    // its creation, so the count belongs to this login.
    QSignalSpy announced(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_started);
    flow->loginWithDigest(QStringLiteral("ilse"), kDigest);
    // Cancelling waits for this signal, so that the cancel meets a request already under way and
    // not one still being prepared.
    QVERIFY(started.wait(5000));
    // What readies itself while the answer is on its way hears of the request once it is out.
    QCOMPARE(announced.count(), 1);
    flow->cancel();
    QTRY_COMPARE(aborted.count(), 1);
    QVERIFY(!flow->currentRequest());
    QCOMPARE(succeeded.count(), 0);
    QVERIFY(m_restartedFor.isEmpty());
    // A cancel is written to the action log as a login failure with code -999, whereas the event
    // log has a separate cancel event for it.
    QCOMPARE(logs.actions(QStringLiteral("user_login_failure")),
        QStringList {QStringLiteral("error|type:1, code:-999, errMsg:user cancel login.")});
    // contains() compares whole entries, so the event body must end after its name, without an
    // error attribute.
    QVERIFY(logs.eventBodies().contains(QStringLiteral("\"event_id\":207,\"event_name\":\"user_login_cancel\"")));
}

PELTO_QTEST_MAIN(TestLoginFlow)
#include "tst_loginflow.moc"
