/*
 * Sends calls to a local server and compares the complete signal trace of the entity holder, along
 * with the failure lines and events it logs. An answer that arrives gives start, raw, then success
 * or failure by its errorCode, then finish; a transport error gives start and failure with no
 * finish. Tests therefore wait for the event that ends their own path, then let the event loop
 * settle before comparing. Server, log files and HttpMgr state are renewed around each test. The
 * last tests check the JSON parsing and field readers without a network.
 */
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/NetWorkReplyHolder.h"
#include "net/StudentApis.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

using Map = QMap<QString, QString>;

// Every signal of one entity holder, in order, as short texts.
class EntityTrace : public QObject
{
public:
    // The trace itself is the context of the connections, so they end with it, and it can outlive
    // a holder that deletes itself. It needs no Q_OBJECT, as it has no signals or slots of its
    // own.
    explicit EntityTrace(EntityNetworkReplyHolder *holder)
    {
        connect(holder, &EntityNetworkReplyHolder::signal_onStart, this, [this] { events << "start"; });
        connect(holder, &EntityNetworkReplyHolder::signal_onFinish, this, [this] { events << "finish"; });
        connect(holder, &EntityNetworkReplyHolder::signal_onAbort, this, [this] { events << "abort"; });
        connect(holder, &EntityNetworkReplyHolder::signal_onRawSuccess, this,
            [this](const QString &body) { events << "raw:" + body; });
        connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            [this](const QString &body) { events << "success:" + body; });
        connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, [this](const BaseEntity &entity) {
            // Code and message are joined into one text, for example failure:410:x, so one list
            // comparison covers order and values together.
            events << QStringLiteral("failure:%1:%2").arg(entity.errorCode).arg(entity.errorMsg);
        });
    }

    // Compares beginnings, so "failure" matches "failure:-203:failed". The whole list is searched,
    // and an event that came earlier ends the wait at once; pass the last event the path should
    // give.
    bool waitFor(const QString &event, int timeoutMs = 5000)
    {
        return QTest::qWaitFor(
            [&] {
                for (const QString &e : events) {
                    if (e.startsWith(event))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    // Runs the event loop a few more rounds after the awaited event. Without this, a second
    // failure or a stray finish still in the queue would be missed by the list comparison.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QStringList events;
};

// Takes the member as JSON text, so 12 is a number and "12" with its quotes is a string. An empty
// text gives the value of a missing key, which is Undefined and differs from null.
QJsonValue valueOf(const QString &jsonMember)
{
    if (jsonMember.isEmpty())
        return QJsonDocument::fromJson("{}").object().value(QStringLiteral("v")); // Undefined
    // The value is wrapped in an object because a QJsonDocument needs an object or array at the
    // top.
    return QJsonDocument::fromJson(QStringLiteral("{\"v\":%1}").arg(jsonMember).toUtf8()).object().value("v");
}

} // namespace

class TestEntityReply : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void envelope_data();
    void envelope();
    void plainAnswerIsASuccess();
    void serverFailureLineHidesSecrets();
    void failureEventsCarryTheRoleSource();
    void transportFailureOverHttp();
    void httpsFailureNotRetriedOverHttp();
    void httpsTimeoutReportedOnce();
    void abortGivesAbortOnly();
    void autoDelete_data();
    void autoDelete();
    void withoutHolder();
    void parseBaseEntityRules();
    void baseEntityBasics();
    void readers_data();
    void readers();

private:
    EntityNetworkReplyHolder *call(const QString &url, int timeoutMs = 10000);

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<ActionEventLogFiles> m_logs;
    QObject m_owner;
};

void TestEntityReply::initTestCase()
{
    // Queued connections can carry a BaseEntity only after its type is registered.
    qRegisterMetaType<BaseEntity>();
    pelto::test::trustTestCa();
}

void TestEntityReply::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    m_logs = std::make_unique<ActionEventLogFiles>();
    HttpMgr::instance()->init();
}

void TestEntityReply::cleanup()
{
    qDeleteAll(m_owner.children());
    m_server.reset();
    m_logs.reset();
    TestServices::reset<HttpMgr>();
    // Undoes the teacher role that failureEventsCarryTheRoleSource() sets; otherwise later tests
    // would report source 13 where they expect 12.
    TestDevConfig::reset();
}

// Runs once after the last test, whereas cleanup() resets the manager between tests.
void TestEntityReply::cleanupTestCase()
{
    Singleton<HttpMgr>::destroy();
}

// The default timeout of 10 seconds is longer than the 5 seconds of waitFor(), so a call that
// hangs fails the wait and is not mistaken for a timeout result. The parameters are the same for
// all calls, as the canned answers do not depend on them.
EntityNetworkReplyHolder *TestEntityReply::call(const QString &url, int timeoutMs)
{
    Map params {{"class_id", "42"}};
    return new EntityNetworkReplyHolder(&m_owner, HttpMgr::instance()->post(url, params, timeoutMs));
}

void TestEntityReply::envelope_data()
{
    QTest::addColumn<HttpCannedAnswer>("answer");
    // For failures this is the code handed to the caller: the server's own where it can be read as
    // a whole number, 5000 for an empty body, and 0 where no code could be read.
    QTest::addColumn<int>("code"); // 200: success
    QTest::addColumn<QString>("message");

    QTest::newRow("errorCode 200") << HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"a":1}})") << 200
                                   << "";
    // A code sent as text counts like a number, so "200" is a success and "500" further down is
    // failure 500.
    QTest::newRow("errorCode \"200\"") << HttpCannedAnswer::json(R"({"errorCode":"200","data":[]})") << 200 << "";
    QTest::newRow("server failure") << HttpCannedAnswer::json(
        R"({"errorCode":410,"errorMsg":"课程已取消","data":null})")
                                    << 410 << "课程已取消";
    QTest::newRow("code as text") << HttpCannedAnswer::json(R"({"errorCode":"500","errorMsg":"x"})") << 500 << "x";
    QTest::newRow("message as number") << HttpCannedAnswer::json(R"({"errorCode":501,"errorMsg":12})") << 501 << "12";
    QTest::newRow("empty body") << HttpCannedAnswer::json(QByteArray()) << 5000 << "";
    QTest::newRow("html page") << HttpCannedAnswer::text("<html><body>502 Bad Gateway</body></html>") << 0 << "";
    // The message is still passed on when the code is missing.
    QTest::newRow("no errorCode") << HttpCannedAnswer::json(R"({"errorMsg":"m","data":{}})") << 0 << "m";
    // A fraction is not rounded or cut to 200, which would turn this answer into a success.
    QTest::newRow("errorCode 200.5") << HttpCannedAnswer::json(R"({"errorCode":200.5})") << 0 << "";
    QTest::newRow("errorCode null") << HttpCannedAnswer::json(R"({"errorCode":null})") << 0 << "";
    // Valid JSON, but not an object, so no field is read and the code stays 0.
    QTest::newRow("an array") << HttpCannedAnswer::json("[200]") << 0 << "";
    // Not valid UTF-8 and not complete JSON; the readable errorCode inside must not be picked out.
    QTest::newRow("garbage bytes") << HttpCannedAnswer(200, QByteArray("\xff\xfe\x01{\"errorCode\":200")) << 0 << "";
}

void TestEntityReply::envelope()
{
    QFETCH(HttpCannedAnswer, answer);
    QFETCH(int, code);
    QFETCH(QString, message);
    m_server->reply("/PTV1/PcClass/classInfo", answer);
    // Decoded as UTF-8 just as the holder is expected to do it, so invalid bytes turn into the
    // same replacement characters on both sides.
    const QString body = QString::fromUtf8(answer.body.constData(), answer.body.size());

    MessageCapture capture;
    EntityNetworkReplyHolder *holder = call(m_server->url("/PTV1/PcClass/classInfo"));
    EntityTrace trace(holder);
    QVERIFY(trace.events.isEmpty()); // connecting after the call is in time
    QVERIFY(trace.waitFor("finish"));
    trace.settle();
    QCOMPARE(holder->getUrl(), m_server->url("/PTV1/PcClass/classInfo"));
    // This line is logged for failure rows too: here success means that an answer arrived,
    // whatever its errorCode says.
    QVERIFY(capture.hasMessage(QtInfoMsg,
        QStringLiteral("signal_onSuccess, url:%1, response:%2").arg(m_server->url("/PTV1/PcClass/classInfo"), body)));

    // A success leaves no trace in either log.
    if (code == 200) {
        QCOMPARE(trace.events, (QStringList {"start", "raw:" + body, "success:" + body, "finish"}));
        QVERIFY(m_logs->actionLines().isEmpty());
        QVERIFY(m_logs->eventBodies().isEmpty());
        return;
    }
    // The raw signal comes before the verdict in failure rows as well, so its listeners see
    // refused answers too.
    QCOMPARE(trace.events,
        (QStringList {"start", "raw:" + body, QStringLiteral("failure:%1:%2").arg(code).arg(message), "finish"}));
    // The action is named after the last two parts of the path: /PTV1/PcClass/classInfo gives
    // PcClass_classInfo_failure. Line breaks in the body become spaces, which keeps the entry on
    // one line.
    QCOMPARE(m_logs->actions("PcClass_classInfo_failure"), QStringList {"error|" + QString(body).replace('\n', ' ')});
    QCOMPARE(m_logs->eventBodies(),
        QStringList {QStringLiteral(
            R"("event_id":102,"event_name":"http_error","attribute":{"source":12,"type":1,"error_code":%1})")
                         .arg(code)});
    // Applies to the rows whose body is not JSON at all, such as the html page. The array row
    // parses, and the empty body has its own code, so neither is required to log a parse error.
    if (QJsonDocument::fromJson(answer.body).isNull() && !body.isEmpty())
        QVERIFY(capture.contains(QStringLiteral("parse json error:")));
}

void TestEntityReply::plainAnswerIsASuccess()
{
    // A file's audio information has no envelope: its answer is used as it is and nothing is logged as failed.
    const QByteArray body = R"({"format":{"duration":"1.500000"}})";
    m_server->reply("/audio/a.mp3", HttpCannedAnswer::json(body));
    // Fetched through getByUrl(), not through call(). The same kind of answer to a call() would be
    // failure 0, as the row without errorCode in envelope_data() shows. The canned answer is
    // registered without the query.
    EntityNetworkReplyHolder *holder
        = StudentApis::instance()->getByUrl(&m_owner, m_server->url("/audio/a.mp3") + QStringLiteral("?avinfo"));
    EntityTrace trace(holder);
    QVERIFY(trace.waitFor("finish"));
    trace.settle();
    const QString text = QString::fromUtf8(body);
    QCOMPARE(trace.events, (QStringList {"start", "raw:" + text, "success:" + text, "finish"}));
    QVERIFY(m_logs->actionLines().isEmpty());
    QVERIFY(m_logs->eventBodies().isEmpty());
}

// The token must be absent from the failure line and from the message log, while the raw signal
// keeps it. Hiding it has to happen on the way to the logs, not in the answer itself.
void TestEntityReply::serverFailureLineHidesSecrets()
{
    m_server->reply(
        "/PTV1/Login/login", HttpCannedAnswer::json(R"({"errorCode":401,"errorMsg":"x","data":{"token":"tok-55aa"}})"));
    MessageCapture capture;
    EntityNetworkReplyHolder *holder = call(m_server->url("/PTV1/Login/login"));
    EntityTrace trace(holder);
    QVERIFY(trace.waitFor("finish"));
    const QStringList lines = m_logs->actions("Login_login_failure");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(!lines.first().contains("tok-55aa"), qPrintable(lines.first()));
    QVERIFY2(!capture.contains("tok-55aa"), qPrintable(capture.text()));
    // The caller still gets the whole answer.
    QVERIFY(trace.events.contains(R"(raw:{"errorCode":401,"errorMsg":"x","data":{"token":"tok-55aa"}})"));
}

void TestEntityReply::failureEventsCarryTheRoleSource()
{
    // The teacher program reports its own client kind: a refused answer (type 1) and a transport
    // error (type 2) both carry source 13.
    TestDevConfig::useBuiltin(QStringLiteral("master"), QStringLiteral("teacher"));
    m_server->reply("/PTV1/PcTeacher/login", HttpCannedAnswer::json(R"({"errorCode":410,"errorMsg":"x"})"));
    m_server->reply("/PTV1/PcTeacher/getClassInfo", HttpCannedAnswer::text("gone", 404));

    // The two calls run one after the other, each waited for, so the order of the events compared
    // at the end is fixed.
    EntityTrace refused(call(m_server->url("/PTV1/PcTeacher/login")));
    QVERIFY(refused.waitFor("finish"));
    EntityTrace failed(call(m_server->url("/PTV1/PcTeacher/getClassInfo")));
    // Waits for the failure, as a transport error brings no finish. A 404 is Qt's error 203, and
    // the holder passes it on negated.
    QVERIFY(failed.waitFor("failure"));
    QCOMPARE(failed.events.last(), QStringLiteral("failure:-203:failed"));

    QCOMPARE(m_logs->eventBodies(),
        (QStringList {R"("event_id":102,"event_name":"http_error","attribute":{"source":13,"type":1,"error_code":410})",
            R"("event_id":102,"event_name":"http_error","attribute":{"source":13,"type":2,"error_code":-203})"}));
}

// Status 500 is Qt's error 401, reported as -401. The body "oops" is dropped: there is no raw
// signal, and no finish either.
void TestEntityReply::transportFailureOverHttp()
{
    m_server->reply("/PTV1/PcClass/classInfo", HttpCannedAnswer::text("oops", 500));
    MessageCapture capture;
    EntityNetworkReplyHolder *holder = call(m_server->url("/PTV1/PcClass/classInfo"));
    EntityTrace trace(holder);
    QVERIFY(trace.waitFor("failure"));
    trace.settle();
    QCOMPARE(trace.events, (QStringList {"start", "failure:-401:failed"}));
    // One request on the server means that the failed call was not sent again.
    QCOMPARE(m_server->requestCount(), 1);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("accessError, errCode:-401")));
    // Recorded once, by the reply holder, as a transport error.
    QCOMPARE(m_logs->eventBodies().size(), 1);
    QVERIFY(m_logs->eventBodies().first().contains(QStringLiteral(R"("type":2,"error_code":-401)")));
}

void TestEntityReply::httpsFailureNotRetriedOverHttp()
{
    // An https call to a port that speaks plain HTTP: a re-issue over http would reach this server.
    m_server->reply("/PTV1/Login/login", HttpCannedAnswer::json(R"({"errorCode":200})"));
    // Only the scheme changes, the port stays that of the plain server. The TLS handshake fails
    // there and never becomes an http request, so the count stays 0 unless the call is repeated
    // over http.
    QString httpsUrl = m_server->url("/PTV1/Login/login");
    httpsUrl.replace(QStringLiteral("http://"), QStringLiteral("https://"));

    EntityNetworkReplyHolder *holder = call(httpsUrl);
    EntityTrace trace(holder);
    QVERIFY(trace.waitFor("failure"));
    trace.settle();
    QCOMPARE(trace.events.size(), 2);
    QCOMPARE(trace.events.first(), QStringLiteral("start"));
    // The exact code is left open, as it depends on how the broken handshake is noticed; sign and
    // message are fixed.
    QVERIFY2(trace.events.last().startsWith("failure:-") && trace.events.last().endsWith(":failed"),
        qPrintable(trace.events.last()));
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(holder->getUrl(), httpsUrl);

    // The same with a certificate from an unknown CA: one failure with the handshake's code.
    LocalHttpServer tls(pelto::test::unknownCaServerCertificate(), pelto::test::unknownCaServerKey());
    EntityNetworkReplyHolder *refused = call(tls.url("/PTV1/Login/login"));
    EntityTrace refusedTrace(refused);
    QVERIFY(refusedTrace.waitFor("failure"));
    refusedTrace.settle();
    // Qt's error 6 is a failed TLS handshake, negated like other transport errors. No request was
    // read, so the parameters of the call did not leave the client.
    QCOMPARE(refusedTrace.events, (QStringList {"start", "failure:-6:failed"}));
    QCOMPARE(tls.requestCount(), 0);
    QCOMPARE(m_server->requestCount(), 0);
}

void TestEntityReply::httpsTimeoutReportedOnce()
{
    LocalHttpServer tls(pelto::test::serverCertificate(), pelto::test::serverKey());
    tls.reply("/PTV1/PcClass/classInfo", HttpCannedAnswer::hang());
    // 300 ms is far below the 5 seconds of the wait, so the timeout is sure to strike first.
    EntityNetworkReplyHolder *holder = call(tls.url("/PTV1/PcClass/classInfo"), 300);
    EntityTrace trace(holder);
    // On a timeout the abort comes after the failure, so waiting for the failure alone could miss
    // it.
    QVERIFY(trace.waitFor("abort"));
    trace.settle();
    // The timeout code 4 is passed on with its plain sign, unlike -203 or -401, and it is the one
    // failure here that is followed by an abort.
    QCOMPARE(trace.events, (QStringList {"start", "failure:4:failed", "abort"}));
    QCOMPARE(tls.requestCount(), 1);
    // There is no server answer to log, so the line carries an abort mark in place of a body.
    QCOMPARE(m_logs->actions("PcClass_classInfo_failure"), QStringList {"error|{abort:true}"});
}

void TestEntityReply::abortGivesAbortOnly()
{
    m_server->reply("/PTV1/a", HttpCannedAnswer::hang());
    EntityNetworkReplyHolder *holder = call(m_server->url("/PTV1/a"));
    EntityTrace trace(holder);
    // The abort has to hit a call that is under way, so the test first waits until the server has
    // the request.
    QVERIFY(m_server->waitForRequests(1));
    holder->abort();
    QVERIFY(trace.waitFor("abort"));
    trace.settle();
    QCOMPARE(trace.events, (QStringList {"start", "abort"}));
}

// One row for each way a call can end. The last event differs, and the holder has to delete itself
// after all of them, also where no finish comes.
void TestEntityReply::autoDelete_data()
{
    QTest::addColumn<HttpCannedAnswer>("answer");
    QTest::addColumn<bool>("abortIt");
    QTest::addColumn<QString>("lastEvent");
    QTest::newRow("after finish") << HttpCannedAnswer::json(R"({"errorCode":200})") << false << "finish";
    QTest::newRow("after a server failure") << HttpCannedAnswer::json(R"({"errorCode":300})") << false << "finish";
    QTest::newRow("after a transport failure") << HttpCannedAnswer::text("x", 404) << false << "failure:-203:failed";
    QTest::newRow("after an abort") << HttpCannedAnswer::hang() << true << "abort";
}

void TestEntityReply::autoDelete()
{
    QFETCH(HttpCannedAnswer, answer);
    QFETCH(bool, abortIt);
    QFETCH(QString, lastEvent);
    m_server->reply("/PTV1/Public/kv", answer);
    EntityNetworkReplyHolder *holder = call(m_server->url("/PTV1/Public/kv"));
    holder->setAutoDelete(true);
    // Becomes null when the holder is deleted. From then on the plain pointer must not be used, so
    // the final check reads just the trace, which keeps its own list.
    QPointer<EntityNetworkReplyHolder> guard(holder);
    EntityTrace trace(holder);
    if (abortIt) {
        QVERIFY(m_server->waitForRequests(1));
        holder->abort();
    }
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(trace.events.last(), lastEvent);
}

void TestEntityReply::withoutHolder()
{
    // With no reply holder behind it, the object has to take answers, errors and abort() without a
    // crash or a signal, and it reports an empty URL.
    EntityNetworkReplyHolder canned(nullptr, nullptr);
    EntityTrace trace(&canned);
    canned.slot_onSuccess(QStringLiteral(R"({"errorCode":200})"));
    canned.slot_onFailure(-3);
    canned.abort();
    QCOMPARE(canned.getUrl(), QString());
    QVERIFY(trace.events.isEmpty());
}

void TestEntityReply::parseBaseEntityRules()
{
    MessageCapture capture;
    BaseEntity kept(7, QStringLiteral("before"));
    // Text that is not JSON returns false and leaves the entity untouched, so the caller's earlier
    // values survive.
    QVERIFY(!parseBaseEntity(QStringLiteral("<html>"), kept));
    QCOMPARE(kept, BaseEntity(7, QStringLiteral("before")));
    QVERIFY(capture.hasMessage(
        QtCriticalMsg, QStringLiteral("parse json error:%1, json:<html>").arg(int(QJsonParseError::IllegalValue))));

    QVERIFY(parseBaseEntity(QStringLiteral(R"({"errorMsg":"m"})"), kept));
    QCOMPARE(kept, BaseEntity(7, QStringLiteral("m"))); // an absent code leaves the field
    BaseEntity fresh;
    // True means that the text was JSON, not that a code was found: an array passes and fills in
    // nothing.
    QVERIFY(parseBaseEntity(QStringLiteral("[1,2]"), fresh));
    QVERIFY(fresh.isEmpty());
}

// An entity counts as empty only if the code is 0 and the message is empty; either one alone makes
// it non-empty.
void TestEntityReply::baseEntityBasics()
{
    QVERIFY(BaseEntity().isEmpty());
    QCOMPARE(BaseEntity().errorCode, 0);
    QVERIFY(!BaseEntity(0, QStringLiteral("x")).isEmpty());
    QVERIFY(!BaseEntity(4, QString()).isEmpty());
    QCOMPARE(BaseEntity(-3, QStringLiteral("failed")).toString(), QStringLiteral("errorCode:-3, errorMsg:failed"));
}

// The readers follow one scheme. A usable value is stored, a present but unusable one stores the
// type's zero value, and an absent key leaves the target as it was. The absent rows therefore
// expect the starting values set in readers().
void TestEntityReply::readers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json"); // empty: the key is absent
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("int from 12") << "int"
                                 << "12" << QVariant(12);
    QTest::newRow("int from -5") << "int"
                                 << "-5" << QVariant(-5);
    QTest::newRow("int from \"12\"") << "int"
                                     << "\"12\"" << QVariant(12);
    QTest::newRow("int from \"-5\"") << "int"
                                     << "\"-5\"" << QVariant(-5);
    // A fraction is unusable for an int and gives 0, not a truncated 12.
    QTest::newRow("int from 12.5") << "int"
                                   << "12.5" << QVariant(0);
    QTest::newRow("int from \"12.5\"") << "int"
                                       << "\"12.5\"" << QVariant(0);
    QTest::newRow("int from \"abc\"") << "int"
                                      << "\"abc\"" << QVariant(0);
    QTest::newRow("int from 2147483647") << "int"
                                         << "2147483647" << QVariant(2147483647);
    // One above the largest 32-bit int. It gives 0 and does not wrap round to a negative number.
    QTest::newRow("int from 2147483648") << "int"
                                         << "2147483648" << QVariant(0);
    QTest::newRow("int from null") << "int"
                                   << "null" << QVariant(0);
    QTest::newRow("int from true") << "int"
                                   << "true" << QVariant(0);
    QTest::newRow("int from a list") << "int"
                                     << "[1]" << QVariant(0);
    QTest::newRow("int absent") << "int"
                                << "" << QVariant(7);

    QTest::newRow("double from 12.5") << "double"
                                      << "12.5" << QVariant(12.5);
    // Text is not converted for a double, although the int reader accepts "12".
    QTest::newRow("double from \"12.5\"") << "double"
                                          << "\"12.5\"" << QVariant(0.0);
    QTest::newRow("double from null") << "double"
                                      << "null" << QVariant(0.0);
    QTest::newRow("double absent") << "double"
                                   << "" << QVariant(7.5);

    QTest::newRow("string from text") << "string"
                                      << "\"abc\"" << QVariant("abc");
    QTest::newRow("string from 3") << "string"
                                   << "3" << QVariant("3");
    QTest::newRow("string from -2") << "string"
                                    << "-2" << QVariant("-2");
    // Thirteen digits exceed a 32-bit int and must appear in full, not shortened or in exponent
    // form.
    QTest::newRow("string from a long id") << "string"
                                           << "1234567890123" << QVariant("1234567890123");
    // A fraction gives the text "0", whereas a bool, null or object gives an empty text.
    QTest::newRow("string from 3.5") << "string"
                                     << "3.5" << QVariant("0");
    QTest::newRow("string from true") << "string"
                                      << "true" << QVariant("");
    QTest::newRow("string from null") << "string"
                                      << "null" << QVariant("");
    QTest::newRow("string from an object") << "string"
                                           << "{}" << QVariant("");
    QTest::newRow("string absent") << "string"
                                   << "" << QVariant("keep");

    QTest::newRow("bool from true") << "bool"
                                    << "true" << QVariant(true);
    QTest::newRow("bool from false") << "bool"
                                     << "false" << QVariant(false);
    // Numbers and texts are not taken as truth values; only a JSON true gives true.
    QTest::newRow("bool from 1") << "bool"
                                 << "1" << QVariant(false);
    QTest::newRow("bool from \"true\"") << "bool"
                                        << "\"true\"" << QVariant(false);
    QTest::newRow("bool from null") << "bool"
                                    << "null" << QVariant(false);
    // An absent key keeps true, while the null row above turns the same starting value into false.
    QTest::newRow("bool absent") << "bool"
                                 << "" << QVariant(true);
}

void TestEntityReply::readers()
{
    QFETCH(QString, kind);
    QFETCH(QString, json);
    QFETCH(QVariant, expected);
    const QJsonValue value = valueOf(json);
    // Checks the helper itself: the value is Undefined exactly when the row gives no JSON text.
    QCOMPARE(value.isUndefined(), json.isEmpty());
    if (kind == "int") {
        // Each starting value differs from the zero value of its type, so a field that was left
        // alone can be told from one that was reset.
        int target = 7;
        fromJsonInt(value, target);
        QCOMPARE(target, expected.toInt());
    } else if (kind == "double") {
        double target = 7.5;
        fromJsonDouble(value, target);
        QCOMPARE(target, expected.toDouble());
    } else if (kind == "string") {
        QString target = QStringLiteral("keep");
        fromJsonString(value, target);
        QCOMPARE(target, expected.toString());
    } else {
        bool target = true;
        fromJsonBool(value, target);
        QCOMPARE(target, expected.toBool());
    }
}

PELTO_QTEST_GUILESS_MAIN(TestEntityReply)
#include "tst_entityreply.moc"
