/*
 * Sends real requests through HttpMgr to a server on this machine and checks which signals a
 * NetWorkReplyHolder emits, in which order, and what is logged. Tests set a canned answer, start a
 * request, attach a HolderTrace before the event loop runs, wait for an end and compare the whole
 * list of events. A good answer gives start, success, finish; an error gives start and a failure
 * with the negated Qt error code; a time-out gives start, failure 4 and abort. Server, log files
 * and manager state are set up anew for each test and each table row.
 */
#include "net/HttpMgr.h"
#include "net/NetWorkReplyHolder.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::MessageCapture;
using pelto::test::TestServices;

namespace {

// Every signal of one holder, in order, as short texts.
class HolderTrace : public QObject
{
public:
    // Has to be built before the event loop runs again after the request was made, or the start
    // signal is missed. The tests declare it after the holder, so it is destroyed first; with this
    // as context its connections end with it.
    explicit HolderTrace(NetWorkReplyHolder *holder)
    {
        connect(holder, &NetWorkReplyHolder::signal_onStart, this, [this] { events << "start"; });
        connect(holder, &NetWorkReplyHolder::signal_onFinish, this, [this] { events << "finish"; });
        connect(holder, &NetWorkReplyHolder::signal_onAbort, this, [this] { events << "abort"; });
        // The body becomes part of the event text, so one comparison covers both order and
        // content: an answer of {} shows as "success:{}".
        connect(holder, &NetWorkReplyHolder::signal_onSuccess, this,
            [this](const QString &body) { events << "success:" + body; });
        connect(holder, &NetWorkReplyHolder::signal_onFailure, this,
            [this](int code) { events << QStringLiteral("failure:%1").arg(code); });
        // Kept apart from events, as is progress, so exact comparisons of events do not depend on
        // how many such reports arrive.
        connect(holder, &NetWorkReplyHolder::signal_metaDataChanged, this,
            [this](qlonglong length) { metaData << length; });
        connect(holder, &NetWorkReplyHolder::signal_downloadProgress, this,
            [this](qlonglong received, qlonglong total) { progress << qMakePair(received, total); });
    }

    // True as soon as a finish, abort or failure is in the list, also when it was there before the
    // call; false when the time runs out. A success is not an end, because finish follows it.
    // After a time-out it returns at the failure, before the abort.
    bool waitForEnd(int timeoutMs = 5000)
    {
        return QTest::qWaitFor(
            [this] {
                for (const QString &e : events) {
                    if (e == "finish" || e == "abort" || e.startsWith("failure"))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    // Lets every event already queued run once more, so a late signal would show.
    void settle()
    {
        // More than one round, because an event handled in one round can post another.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QStringList events;
    QList<qlonglong> metaData;
    QList<QPair<qlonglong, qlonglong>> progress;
};

using Map = QMap<QString, QString>;

} // namespace

// Qt Test calls initTestCase and cleanupTestCase once, and init and cleanup around each test and
// each table row. Holders are local to the tests, so they are gone before cleanup runs.
class TestReplyHolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void successWithAnyBody_data();
    void successWithAnyBody();
    void errorMapping_data();
    void errorMapping();
    void timeoutEndsInFailureFourThenAbort();
    void answerWithinTimeout();
    void abortBeforeStart();
    void abortWhileRunning();
    void destroyedWhileRunning();
    void holderOutlivesManager();
    void downloadMetaData_data();
    void downloadMetaData();
    void progressWithUnknownTotalDropped();
    void headerGetters();
    void redirectFollowedButNotToHttp();
    void trustedCertificateAccepted();
    void unknownCaRefused();
    void errorNamesAndTexts_data();
    void errorNamesAndTexts();

private:
    // Replaced in init(), so request counts and canned answers do not carry over. Addresses have
    // to be asked from the current server through url() or baseUrl().
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<ActionEventLogFiles> m_logs;
};

// Adds the test CA once for the whole run. trustedCertificateAccepted needs it, and
// unknownCaRefused uses a certificate from a CA that is not added.
void TestReplyHolder::initTestCase()
{
    pelto::test::trustTestCa();
}

void TestReplyHolder::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    m_logs = std::make_unique<ActionEventLogFiles>();
    HttpMgr::instance()->init();
}

// Also runs after holderOutlivesManager, which has already destroyed the HttpMgr, so the reset has
// to work in that state too.
void TestReplyHolder::cleanup()
{
    m_server.reset();
    m_logs.reset();
    TestServices::reset<HttpMgr>();
}

// cleanup() only resets the manager. Here it is destroyed for good, while the application object
// made by the main macro still exists.
void TestReplyHolder::cleanupTestCase()
{
    Singleton<HttpMgr>::destroy();
}

void TestReplyHolder::successWithAnyBody_data()
{
    QTest::addColumn<HttpCannedAnswer>("answer");
    QTest::addColumn<QString>("body");
    QTest::newRow("json") << HttpCannedAnswer::json(R"({"errorCode":200})") << R"({"errorCode":200})";
    QTest::newRow("html page") << HttpCannedAnswer::text("<html>maintenance</html>") << "<html>maintenance</html>";
    // An empty body is a success too, with an empty text, and not an error.
    QTest::newRow("empty 204") << HttpCannedAnswer(204, QByteArray()) << "";
    QTest::newRow("utf-8") << HttpCannedAnswer::json("{\"errorMsg\":\"好\"}") << "{\"errorMsg\":\"好\"}";
    // The length 3 is needed in both places: without it the text would end at the NUL byte and the
    // row would test just "a".
    QTest::newRow("NUL byte") << HttpCannedAnswer(200, QByteArray("a\0b", 3)) << QString::fromUtf8("a\0b", 3);
}

// The holder hands the body on as text without looking at it, so an HTML page counts as a success
// just like JSON. Judging the content is left to the receiver.
void TestReplyHolder::successWithAnyBody()
{
    QFETCH(HttpCannedAnswer, answer);
    QFETCH(QString, body);
    m_server->reply("/PTV1/a", answer);
    Map params;
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->get(m_server->url("/PTV1/a"), params, 5000));
    HolderTrace trace(holder.get());
    QVERIFY(trace.events.isEmpty()); // nothing before the event loop runs
    QVERIFY(trace.waitForEnd());
    trace.settle();
    // An exact comparison after settle(), so a second finish or a late failure would show up as
    // well.
    QCOMPARE(trace.events, (QStringList {"start", "success:" + body, "finish"}));
    QVERIFY(m_logs->actionLines().isEmpty());
    QVERIFY(m_logs->eventBodies().isEmpty());
}

void TestReplyHolder::errorMapping_data()
{
    QTest::addColumn<QString>("url"); // "%1" is the server's base URL
    QTest::addColumn<HttpCannedAnswer>("answer");
    // The code is Qt's network error number with its sign turned: HostNotFoundError is 3 and gives
    // -3, and InternalServerError is 401 and gives -401.
    QTest::addColumn<int>("code");
    // A label longer than 63 characters cannot be a host name: the lookup fails without asking
    // any name server, so the test reaches nothing beyond this machine.
    QTest::newRow("host not found")
        << QStringLiteral("http://%1.invalid/PTV1/Sms/send").arg(QString(64, QLatin1Char('u'))) << HttpCannedAnswer()
        << -3;
    QTest::newRow("status 500") << "%1/PTV1/Sms/send" << HttpCannedAnswer::text("oops", 500) << -401;
    // The HTTP status itself is not reported: 404 becomes Qt's ContentNotFoundError, 203, and so
    // -203.
    QTest::newRow("status 404") << "%1/PTV1/Sms/send" << HttpCannedAnswer::text("gone", 404) << -203;
    QTest::newRow("status 503") << "%1/PTV1/Sms/send" << HttpCannedAnswer::text("busy", 503) << -403;
    QTest::newRow("connection dropped") << "%1/PTV1/Sms/send" << HttpCannedAnswer::drop() << -2;
    // Qt gives up on an answer that is not HTTP as on a closed connection.
    QTest::newRow("not HTTP at all") << "%1/PTV1/Sms/send" << HttpCannedAnswer::garbage() << -2;
    // A body that stops early must not be passed on as a success. The closed connection gives
    // RemoteHostClosedError, 2, the same as a dropped one.
    HttpCannedAnswer truncated = HttpCannedAnswer::json(QByteArray(4000, 'x'));
    truncated.kind = HttpCannedAnswer::Kind::Truncate;
    QTest::newRow("body cut short") << "%1/PTV1/Sms/send" << truncated << -2;
}

// Follows one error through its four outputs: the signal, the critical log line, the action line
// and the event report.
void TestReplyHolder::errorMapping()
{
    QFETCH(QString, url);
    QFETCH(HttpCannedAnswer, answer);
    QFETCH(int, code);
    m_server->reply("/PTV1/Sms/send", answer);
    // The host row has its %1 filled already, so arg() finds no marker and returns the address
    // unchanged. Qt prints a warning about that, before the capture below begins.
    const QString fullUrl = url.arg(m_server->baseUrl());

    MessageCapture capture;
    Map params;
    // The limit is far longer than these answers need. If it ran out first, the failure would be 4
    // and not the code of the row.
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->get(fullUrl, params, 10000));
    HolderTrace trace(holder.get());
    QVERIFY(trace.waitForEnd(10000));
    trace.settle();
    // A failure is the last signal: neither finish nor abort follows it.
    QCOMPARE(trace.events, (QStringList {"start", QStringLiteral("failure:%1").arg(code)}));
    // The log line has the positive Qt number, hence -code, while the signal, the action line and
    // the event report carry the negative one.
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("slot_error, code:%1 url:%2").arg(-code).arg(fullUrl)));
    // The action name comes from the last two parts of the path: /PTV1/Sms/send gives
    // Sms_send_failure.
    QCOMPARE(m_logs->actions("Sms_send_failure"), QStringList {QStringLiteral("error|{errorCode:%1}").arg(code)});
    QCOMPARE(m_logs->eventBodies(),
        QStringList {QStringLiteral(
            R"("event_id":102,"event_name":"http_error","attribute":{"source":12,"type":2,"error_code":%1})")
                         .arg(code)});
}

void TestReplyHolder::timeoutEndsInFailureFourThenAbort()
{
    // The server takes the request but does not answer, so the limit of 300 ms is what ends it.
    m_server->reply("/PTV1/PcClass/classInfo", HttpCannedAnswer::hang());
    MessageCapture capture;
    Map params;
    std::unique_ptr<NetWorkReplyHolder> holder(
        HttpMgr::instance()->post(m_server->url("/PTV1/PcClass/classInfo"), params, 300));
    HolderTrace trace(holder.get());
    // Waits for the abort itself, since waitForEnd() would already return at the failure before
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(trace.events.contains("abort"), 5000);
    trace.settle();
    // This 4 is positive, unlike the codes of errorMapping, so a receiver can tell the holder's
    // own time-out from a Qt error, which would come as a negative number.
    QCOMPARE(trace.events, (QStringList {"start", "failure:4", "abort"}));
    // One request only: a time-out does not lead to another try.
    QCOMPARE(m_server->requestCount(), 1);

    for (const char *line : {"timeout:init timeoutMilliseconds:300", "timeout:init msec:300", "timeout:start timer",
             "timeout:onTimeout", "timeout:reply is running, really timeout"})
        QVERIFY2(capture.hasMessage(QtInfoMsg, QLatin1String(line)), line);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("timeout:slot_reply_timeout, abort, emit failure")));
    // The cancellation is logged, not reported again.
    QCOMPARE(m_logs->actions("PcClass_classInfo_failure"), QStringList {"error|{abort:true}"});
    QVERIFY(m_logs->eventBodies().isEmpty());
}

// The delay of 150 ms stays well below the limit of 5000 ms, so a running timer must not disturb a
// slow but good answer.
void TestReplyHolder::answerWithinTimeout()
{
    m_server->reply("/PTV1/a", HttpCannedAnswer::json("{}").delayed(150));
    Map params;
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->get(m_server->url("/PTV1/a"), params, 5000));
    HolderTrace trace(holder.get());
    QVERIFY(trace.waitForEnd());
    QCOMPARE(trace.events, (QStringList {"start", "success:{}", "finish"}));
}

void TestReplyHolder::abortBeforeStart()
{
    MessageCapture capture;
    Map params;
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->get(m_server->url("/PTV1/a"), params, 5000));
    HolderTrace trace(holder.get());
    // The event loop has not run yet, so the request has not been announced. The trace shows a
    // single abort, with no start before it and no failure after it.
    holder->abort();
    QVERIFY(trace.waitForEnd());
    trace.settle();
    QCOMPARE(trace.events, QStringList {"abort"});
    QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("abort")));
    QVERIFY(m_logs->eventBodies().isEmpty());
}

void TestReplyHolder::abortWhileRunning()
{
    m_server->reply("/PTV1/a", HttpCannedAnswer::hang());
    Map params;
    // The limit is 0 here, and the trace shows that this does not end the request by itself: it is
    // still open when abort() is called.
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->get(m_server->url("/PTV1/a"), params, 0));
    HolderTrace trace(holder.get());
    // Makes sure the request has reached the server, so that the abort hits a running request.
    // Without the wait this could turn into the case of abortBeforeStart.
    QVERIFY(m_server->waitForRequests(1));
    QCOMPARE(trace.events, QStringList {"start"});
    holder->abort();
    QVERIFY(trace.waitForEnd());
    trace.settle();
    QCOMPARE(trace.events, (QStringList {"start", "abort"}));
    // A path of two parts uses both: /PTV1/a gives PTV1_a_failure. An abort by the caller is
    // logged with the same text as the abort after a time-out.
    QCOMPARE(m_logs->actions("PTV1_a_failure"), QStringList {"error|{abort:true}"});
}

void TestReplyHolder::destroyedWhileRunning()
{
    m_server->reply("/PTV1/a", HttpCannedAnswer::hang());
    Map params;
    // A plain pointer, because the test deletes the holder itself in the middle of the request.
    auto *holder = HttpMgr::instance()->get(m_server->url("/PTV1/a"), params, 200);
    // A QPointer turns null when the reply is deleted, so the test can watch the reply without
    // owning it. The check below retries, as the deletion may need the event loop.
    QPointer<QNetworkReply> reply = holder->reply();
    QVERIFY(m_server->waitForRequests(1));
    delete holder;
    // The reply goes too, and its time-out with it, without a call into the dead holder.
    QTRY_VERIFY(reply.isNull());
}

// The caller owns the holder and the manager owns the reply, so a holder can be left without one.
// Its methods have to bear that: no reply, an empty address, and an abort() and a destructor that
// do not crash.
void TestReplyHolder::holderOutlivesManager()
{
    m_server->reply("/PTV1/a", HttpCannedAnswer::hang());
    Map params;
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->get(m_server->url("/PTV1/a"), params, 200));
    QVERIFY(m_server->waitForRequests(1));
    Singleton<HttpMgr>::destroy(); // takes its replies with it
    QVERIFY(!holder->reply());
    QCOMPARE(holder->getUrl(), QString());
    holder->abort();
    holder.reset();
}

void TestReplyHolder::downloadMetaData_data()
{
    QTest::addColumn<HttpCannedAnswer>("answer");
    QTest::addColumn<qlonglong>("length");
    QTest::newRow("Content-Length") << HttpCannedAnswer(200, QByteArray(2048, 'z')) << qlonglong(2048);
    // One chunk of 5 bytes, "hello", and then the closing chunk of size 0. Without a
    // Content-Length the reported length is 0 and not the 5 bytes received.
    QTest::newRow("chunked, no length")
        << HttpCannedAnswer(200, "5\r\nhello\r\n0\r\n\r\n").withHeader("Transfer-Encoding", "chunked") << qlonglong(0);
}

void TestReplyHolder::downloadMetaData()
{
    QFETCH(HttpCannedAnswer, answer);
    QFETCH(qlonglong, length);
    m_server->reply("/files/a.bin", answer);
    // Declared before the holder, so the folder is removed only after the holder is gone.
    QTemporaryDir dir;
    std::unique_ptr<NetWorkReplyHolder> holder(
        HttpMgr::instance()->download(m_server->url("/files/a.bin"), dir.path()));
    HolderTrace trace(holder.get());
    QVERIFY(trace.waitForEnd());
    // Compares the whole list, so the signal has to come exactly once for a download.
    QCOMPARE(trace.metaData, QList<qlonglong> {length});
    QCOMPARE(holder->getContentLength(), length);
}

void TestReplyHolder::progressWithUnknownTotalDropped()
{
    m_server->reply("/files/sized.bin", HttpCannedAnswer(200, "hello"));
    QTemporaryDir dir;
    std::unique_ptr<NetWorkReplyHolder> sized(
        HttpMgr::instance()->download(m_server->url("/files/sized.bin"), dir.path()));
    HolderTrace trace(sized.get());
    QVERIFY(trace.waitForEnd());
    QVERIFY(!trace.progress.isEmpty());
    // The body "hello" has 5 bytes, so the last report has to say 5 of 5. How many reports come
    // before it is left open.
    QCOMPARE(trace.progress.last(), qMakePair(qlonglong(5), qlonglong(5)));

    // Qt reports a total of -1 while it cannot know it; such reports are not passed on, and
    // nothing is after an abort.
    trace.progress.clear();
    // The slot is called directly to choose the numbers freely. Only a negative total is dropped:
    // 100 of -1 vanishes, while 100 of 0 is passed on.
    sized->slot_downloadProgress(100, -1);
    sized->slot_downloadProgress(100, 0);
    QCOMPARE(trace.progress, (QList<QPair<qlonglong, qlonglong>> {{100, 0}}));
    // The download has already finished, yet abort() still silences later progress: the report of
    // 200 of 300 is dropped, though its total is valid.
    sized->abort();
    sized->slot_downloadProgress(200, 300);
    QCOMPARE(trace.progress.size(), 1);
}

void TestReplyHolder::headerGetters()
{
    m_server->reply("/files/a.gz",
        HttpCannedAnswer(200, "abc")
            .withHeader("Content-Encoding", "gzip, br")
            .withHeader("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"));
    QTemporaryDir dir;
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->download(m_server->url("/files/a.gz"), dir.path()));
    HolderTrace trace(holder.get());
    QVERIFY(trace.waitForEnd());
    QCOMPARE(holder->getHttpStatusCode(), 200);
    QCOMPARE(holder->getRawHeader("Last-Modified"), QStringLiteral("Wed, 21 Oct 2015 07:28:00 GMT"));
    QCOMPARE(holder->getContentEncoding(), QStringLiteral(" br"));
    QCOMPARE(holder->getContentLength(), qint64(3));

    // A holder without a reply gives -1 for numbers and an empty text for the rest. getUrl() is
    // empty although an address was passed in, because it asks the reply and not the stored
    // request.
    NetWorkReplyHolder bare(nullptr, 3, QStringLiteral("http://h/x"), {}, -1);
    QCOMPARE(bare.getHttpStatusCode(), -1);
    QCOMPARE(bare.getContentLength(), qint64(-1));
    QCOMPARE(bare.getContentEncoding(), QString());
    QCOMPARE(bare.getUrl(), QString());
    QCOMPARE(bare.getRawHeader("Last-Modified"), QString());
}

void TestReplyHolder::redirectFollowedButNotToHttp()
{
    m_server->reply("/old", HttpCannedAnswer(302, QByteArray()).withHeader("Location", "/new"));
    m_server->reply("/new", HttpCannedAnswer::json(R"({"errorCode":200})"));
    Map params;
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->get(m_server->url("/old"), params, 0));
    HolderTrace trace(holder.get());
    QVERIFY(trace.waitForEnd());
    QCOMPARE(trace.events.last(), QStringLiteral("finish"));
    // After a redirect getUrl() gives the address that answered in the end, while getRequestUrl()
    // keeps the one asked for. Code that matches an answer to its request needs the second.
    QCOMPARE(holder->getUrl(), m_server->url("/new"));
    QCOMPARE(holder->getRequestUrl(), m_server->url("/old"));

    // An https server sending the client to plain http is not followed.
    LocalHttpServer tls(pelto::test::serverCertificate(), pelto::test::serverKey());
    tls.reply("/old", HttpCannedAnswer(302, QByteArray()).withHeader("Location", m_server->url("/new").toUtf8()));
    // Taken before the second request, because the first part of the test has already used the
    // plain server. An unchanged count proves that the redirect was not followed.
    const int plainRequests = m_server->requestCount();
    std::unique_ptr<NetWorkReplyHolder> downgrade(HttpMgr::instance()->get(tls.url("/old"), params, 0));
    HolderTrace downgradeTrace(downgrade.get());
    QVERIFY(downgradeTrace.waitForEnd());
    // 11 is Qt's InsecureRedirectError, so the refusal arrives as an ordinary failure with -11.
    QCOMPARE(downgradeTrace.events, (QStringList {"start", "failure:-11"}));
    QCOMPARE(m_server->requestCount(), plainRequests);
}

void TestReplyHolder::trustedCertificateAccepted()
{
    LocalHttpServer tls(pelto::test::serverCertificate(), pelto::test::serverKey());
    tls.reply("/PTV1/a", HttpCannedAnswer::json(R"({"errorCode":200})"));
    Map params;
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->get(tls.url("/PTV1/a"), params, 0));
    HolderTrace trace(holder.get());
    QVERIFY(trace.waitForEnd());
    QCOMPARE(trace.events, (QStringList {"start", R"(success:{"errorCode":200})", "finish"}));
    // Shows that the request really came in over TLS, so the empty ssl_error list below means the
    // certificate was accepted and not that no handshake took place.
    QVERIFY(tls.lastRequest().isTls);
    QVERIFY(m_logs->actions("ssl_error").isEmpty());
}

// Uses a certificate from a CA that initTestCase did not add. The holder has to end in a failure
// of its own and must not go on despite the certificate error.
void TestReplyHolder::unknownCaRefused()
{
    LocalHttpServer tls(pelto::test::unknownCaServerCertificate(), pelto::test::unknownCaServerKey());
    tls.reply("/PTV1/Login/login", HttpCannedAnswer::json(R"({"errorCode":200})"));
    MessageCapture capture;
    Map params {{"password", "e14fcd72fc01736928c70c08a0328de5"}};
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->post(tls.url("/PTV1/Login/login"), params, 0));
    HolderTrace trace(holder.get());
    QVERIFY(trace.waitForEnd());
    trace.settle();

    // The request never reached the server: the handshake failed and the failure carries its own code.
    QCOMPARE(trace.events, (QStringList {"start", "failure:-6"}));
    // The count covers received requests, so with 0 the posted parameters have not left the
    // client.
    QCOMPARE(tls.requestCount(), 0);
    // Retried, because the server may notice the broken handshake later than the client does.
    QTRY_VERIFY(tls.failedHandshakes() > 0);
    QVERIFY(capture.contains(QStringLiteral("slot_sslErrors, url:") + tls.url("/PTV1/Login/login")));
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("ssl error: certificate refused.")));
    const QStringList sslLines = m_logs->actions("ssl_error");
    QVERIFY(!sslLines.isEmpty());
    // Only the start of the line is compared, up to the code. The text after it describes the
    // error in words and is left open.
    QVERIFY2(sslLines.first().startsWith(
                 QStringLiteral("error|{code:%1, string:").arg(int(QSslError::UnableToGetLocalIssuerCertificate))),
        qPrintable(sslLines.join('\n')));
    QCOMPARE(m_logs->actions("Login_login_failure"), QStringList {"error|{errorCode:-6}"});
    QCOMPARE(networkErrorName(6), QStringLiteral("SslHandshakeFailedError"));
}

// Codes go in as Qt's positive numbers. Codes 1 to 5 have a Chinese text of their own, the other
// known codes in the table repeat their name as the text, and a number that is no code gives two
// empty texts.
void TestReplyHolder::errorNamesAndTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << ""
                       << "";
    QTest::newRow("1") << 1 << "ConnectionRefusedError"
                       << "连接被拒绝";
    QTest::newRow("2") << 2 << "RemoteHostClosedError"
                       << "远程主机关闭";
    QTest::newRow("3") << 3 << "HostNotFoundError"
                       << "无法连接服务器";
    QTest::newRow("4") << 4 << "TimeoutError"
                       << "连接超时";
    QTest::newRow("5") << 5 << "OperationCanceledError"
                       << "操作被取消";
    QTest::newRow("11") << 11 << "InsecureRedirectError"
                        << "InsecureRedirectError";
    QTest::newRow("99") << 99 << "UnknownNetworkError"
                        << "UnknownNetworkError";
    QTest::newRow("105") << 105 << "ProxyAuthenticationRequiredError"
                         << "ProxyAuthenticationRequiredError";
    QTest::newRow("199") << 199 << "UnknownProxyError"
                         << "UnknownProxyError";
    QTest::newRow("201") << 201 << "ContentAccessDenied"
                         << "ContentAccessDenied";
    QTest::newRow("203") << 203 << "ContentNotFoundError"
                         << "ContentNotFoundError";
    QTest::newRow("207") << 207 << "ContentGoneError"
                         << "ContentGoneError";
    QTest::newRow("299") << 299 << "UnknownContentError"
                         << "UnknownContentError";
    QTest::newRow("302") << 302 << "ProtocolInvalidOperationError"
                         << "ProtocolInvalidOperationError";
    QTest::newRow("399") << 399 << "ProtocolFailure"
                         << "ProtocolFailure";
    QTest::newRow("401") << 401 << "InternalServerError"
                         << "InternalServerError";
    QTest::newRow("499") << 499 << "UnknownServerError"
                         << "UnknownServerError";
    // Unknown numbers inside a range do not fall back to a general name such as
    // UnknownNetworkError; they give an empty text.
    QTest::newRow("12 is no code") << 12 << ""
                                   << "";
    // The failure signal carries Qt errors as negative numbers, so they have to be negated before
    // the lookup: 3 gives HostNotFoundError, -3 gives nothing.
    QTest::newRow("negative") << -3 << ""
                              << "";
    QTest::newRow("500 is no code") << 500 << ""
                                    << "";
}

void TestReplyHolder::errorNamesAndTexts()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(networkErrorName(code), name);
    QCOMPARE(networkErrorText(code), text);
}

PELTO_QTEST_GUILESS_MAIN(TestReplyHolder)
#include "tst_replyholder.moc"
