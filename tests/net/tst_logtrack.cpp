/*
 * Tests log tracking from its small parts up to the network: the texts for kinds and scenes, the
 * JSON for key-value events, the tracking request as a server receives it, and a reply holder that
 * deletes itself. init() starts two local servers for a test, one with a certificate that stands
 * in for the main API and one without that acts as an HTTP proxy. The proxy, HttpMgr and the dev
 * configuration are global to the process, so cleanup() has to put them back after each test.
 */
#include "core/LogEventMgr.h"
#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/LogTrack.h"
#include "net/NetWorkReplyHolder.h"
#include "net/StudentApis.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using pelto::test::TestDevConfig;
using pelto::test::TestServices;

using Pairs = QList<QPair<QString, QString>>;
using KvEvents = QList<KvEvent>;
// Lets addColumn() and QFETCH carry the event list through the test table, which stores its cells
// by meta type.
Q_DECLARE_METATYPE(KvEvents)

class TestLogTrack : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void kindAndSceneTexts_data();
    void kindAndSceneTexts();
    void kvEventsJson_data();
    void kvEventsJson();
    void trackingRequest_data();
    void trackingRequest();
    void autoDeleteAfterEveryEnd_data();
    void autoDeleteAfterEveryEnd();

private:
    // Both servers are created anew in init(), so recorded requests and prepared replies do not
    // carry over from one test to the next.
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<LocalHttpServer> m_logService;
};

// Qt Test calls this once, before the first init(), so the test CA is in place before a test
// connects to the server with the certificate.
void TestLogTrack::initTestCase()
{
    pelto::test::trustTestCa();
}

void TestLogTrack::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    m_logService = std::make_unique<LocalHttpServer>();
    // Gives a plain success for paths without a prepared reply, so a test only needs to script the
    // answers that differ.
    m_server->setFallback([](const HttpRecordedRequest &) { return HttpCannedAnswer::json(R"({"errorCode":200})"); });
    m_logService->setFallback(
        [](const HttpRecordedRequest &) { return HttpCannedAnswer::json(R"({"errorCode":200})"); });
    HttpMgr::instance()->init();
}

void TestLogTrack::cleanup()
{
    // The application proxy is process-wide. If it stayed set after trackingRequest(), later
    // requests would go to the port of a server that no longer exists.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    TestServices::reset<HttpMgr>();
    m_server.reset();
    m_logService.reset();
    TestDevConfig::reset();
}

// Kinds have a text for 0 to 3 and scenes a code for 0 to 6, so 4 to 6 give a scene but no kind.
// Values outside, such as 7 and -1, give empty text for both.
void TestLogTrack::kindAndSceneTexts_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("scene");

    QTest::newRow("0") << 0 << "NetworkWarning"
                       << "011";
    QTest::newRow("1") << 1 << "Exception"
                       << "021";
    QTest::newRow("2") << 2 << "Heartbeat"
                       << "031";
    QTest::newRow("3") << 3 << "SDKDeviceReport"
                       << "041";
    QTest::newRow("4") << 4 << ""
                       << "042";
    QTest::newRow("5") << 5 << ""
                       << "043";
    QTest::newRow("6") << 6 << ""
                       << "044";
    QTest::newRow("7") << 7 << ""
                       << "";
    QTest::newRow("-1") << -1 << ""
                        << "";
}

void TestLogTrack::kindAndSceneTexts()
{
    QFETCH(int, value);
    QFETCH(QString, kind);
    QFETCH(QString, scene);
    QCOMPARE(trackKindText(value), kind);
    QCOMPARE(trackSceneCode(value), scene);
    // These two lines do not use the row. They tie the enum names to the numbers in the table:
    // SDKDeviceReport is 3 and Scene031 is 2.
    QCOMPARE(trackKindText(int(TrackKind::SDKDeviceReport)), QStringLiteral("SDKDeviceReport"));
    QCOMPARE(trackSceneCode(int(TrackScene::Scene031)), QStringLiteral("031"));
}

void TestLogTrack::kvEventsJson_data()
{
    QTest::addColumn<KvEvents>("events");
    QTest::addColumn<QString>("json");

    QTest::newRow("none") << KvEvents() << "[]";
    // The initialiser order is type, key, value, but the JSON members come out sorted by name:
    // {"t", "k", "v"} is written as key k, type t, value v.
    QTest::newRow("one: members in key order, no blanks")
        << KvEvents {{"t", "k", "v"}} << R"([{"key":"k","type":"t","value":"v"}])";
    // Only the members are sorted. The events stay as given, with class/join ahead of class/exit.
    QTest::newRow("list order kept") << KvEvents {{"win/student/1.3.7.3/event", "class/join", "50001"},
        {"win/student/1.3.7.3/event", "class/exit", "50001"}}
                                     << R"([{"key":"class/join","type":"win/student/1.3.7.3/event","value":"50001"},)"
                                        R"({"key":"class/exit","type":"win/student/1.3.7.3/event","value":"50001"}])";
    // The input holds plain quotes, while the raw string keeps its backslashes, because they
    // belong to the expected JSON text.
    QTest::newRow("quotes escaped, UTF-8 kept") << KvEvents {
        {"t", "say \"hi\"", "老师"}} << QString::fromUtf8(R"([{"key":"say \"hi\"","type":"t","value":"老师"}])");
}

void TestLogTrack::kvEventsJson()
{
    QFETCH(KvEvents, events);
    QFETCH(QString, json);
    QCOMPARE(kvEventsToJson(events), json);
}

// Kind and scene go in as numbers; the later columns are what must appear in the query. Source and
// utype follow the role: 12 and 1 for a student, 13 and 2 for a teacher.
void TestLogTrack::trackingRequest_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("scene");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("sceneCode");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("utype");

    QTest::newRow("student device report") << "student" << 3 << 2 << "SDKDeviceReport"
                                           << "031"
                                           << "12"
                                           << "1";
    QTest::newRow("teacher network quality") << "teacher" << 0 << 2 << "NetworkWarning"
                                             << "031"
                                             << "13"
                                             << "2";
    // 7 and 9 match no kind or scene, so both parameters are sent with empty values and the
    // request still goes out.
    QTest::newRow("unknown kind and scene still sent") << "student" << 7 << 9 << ""
                                                       << ""
                                                       << "12"
                                                       << "1";
}

void TestLogTrack::trackingRequest()
{
    QFETCH(QString, role);
    QFETCH(int, kind);
    QFETCH(int, scene);
    QFETCH(QString, type);
    QFETCH(QString, sceneCode);
    QFETCH(QString, source);
    QFETCH(QString, utype);
    // The role is set before the request is made, because source and utype in the query depend on
    // it.
    TestDevConfig::useBuiltin(QStringLiteral("master"), role);
    // The log service's host is reached through the local server acting as an HTTP proxy.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_logService->port()));

    QObject parent;
    const QString data = QStringLiteral(R"({"cid":"50001","code":3})");
    EntityNetworkReplyHolder *holder = StudentApis::instance()->trackLogEvent(&parent, kind, scene, "20001", data);
    QCOMPARE(holder->parent(), &parent);
    QCOMPARE(holder->replyHolder()->getTimeoutMs(), 10000);
    // The reply is handled in the event loop, which first runs inside wait(), so a spy attached
    // after the call does not miss the signal.
    QSignalSpy succeeded(holder, &EntityNetworkReplyHolder::signal_onSuccess);
    QVERIFY(succeeded.wait(5000));

    const HttpRecordedRequest request = m_logService->lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    // A client talking to an HTTP proxy puts the full address in the request line, so the target
    // starts with the log URL and not just a path.
    QVERIFY(request.target.startsWith(getLogTrackUrl().toLatin1() + '?'));
    // The comparison includes order, here the byte order of the names: capital A, then the
    // underscore, then lower case. The source value is expected twice, as source and as src.
    const Pairs expected {{"APIVersion", "0.6.0"}, {"__topic__", "prod-platform-log"}, {"data", data},
        {"scene", sceneCode}, {"source", source}, {"src", source}, {"type", type}, {"uid", "20001"}, {"utype", utype},
        {"ver", "1.0.0"}};
    QCOMPARE(request.queryItems(), expected);
}

void TestLogTrack::autoDeleteAfterEveryEnd_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("success") << "success";
    QTest::newRow("server refusal") << "refusal";
    QTest::newRow("dropped connection") << "drop";
    QTest::newRow("aborted") << "abort";
}

// Whatever way the request ends, the holder must delete itself. The success row prepares no reply
// and relies on the fallback from init(); the abort row uses a reply that hangs, so the request is
// still open when it is aborted.
void TestLogTrack::autoDeleteAfterEveryEnd()
{
    QFETCH(QString, end);
    TestDevConfig::pointAt(m_server->baseUrl());
    if (end == QLatin1String("refusal"))
        m_server->reply(QStringLiteral("/PTV1/Public/kv"), R"({"errorCode":500,"errorMsg":"no"})");
    else if (end == QLatin1String("drop"))
        m_server->reply(QStringLiteral("/PTV1/Public/kv"), HttpCannedAnswer::drop());
    else if (end == QLatin1String("abort"))
        m_server->reply(QStringLiteral("/PTV1/Public/kv"), HttpCannedAnswer::hang());

    QObject parent;
    StudentApis::instance()->logEventAutoDelete(
        &parent, {{LogEventMgr::eventCategory(), QStringLiteral("user/login"), QStringLiteral("1")}});
    // The holder is looked up as a child of the parent. QPointer turns null when the object is
    // destroyed, which is how the deletion is noticed below.
    QPointer<EntityNetworkReplyHolder> holder = parent.findChild<EntityNetworkReplyHolder *>();
    QVERIFY(holder);
    QVERIFY(holder->isAutoDelete());
    // Waiting for the request to arrive means that the abort hits one already under way.
    QVERIFY(m_server->waitForRequests(1));
    QCOMPARE(m_server->lastRequest().formValue(QStringLiteral("json_str")),
        QStringLiteral(R"([{"key":"user/login","type":"%1","value":"1"}])").arg(LogEventMgr::eventCategory()));
    if (end == QLatin1String("abort"))
        holder->abort();
    // The parent is still alive at this point, so the holder's end is not caused by its owner
    // being destroyed. The macro keeps the event loop running, which a deferred delete needs.
    QTRY_VERIFY_WITH_TIMEOUT(holder.isNull(), 5000);
}

PELTO_QTEST_GUILESS_MAIN(TestLogTrack)
#include "tst_logtrack.moc"
