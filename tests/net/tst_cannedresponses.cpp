/*
 * Checks the switch that makes API calls answer from canned bodies instead of the network. Four
 * calls are kept in a table under the names of their canned bodies, and the same rows run with the
 * switch off and on. Off, a call must reach the local server started by init(); on, it must return
 * a mock holder that delivers the canned body while the server sees no request. Further tests
 * cover the mock holder's delay and a name that has no body.
 */
#include "net/ClassInfoEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/MockEntityNetworkReplyHolder.h"
#include "net/MockHttpResponseMgr.h"
#include "net/StudentApis.h"
#include "net/TeacherApis.h"
#include "net/TeacherRecords.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <functional>
#include <memory>

using pelto::test::TestDevConfig;

namespace {

using Call = std::function<EntityNetworkReplyHolder *(QObject *)>;

// Built on the first call, so no API singleton is touched before a test runs a lambda. The QObject
// passed in becomes the parent of the returned holder.
const QHash<QString, Call> &cannedCalls()
{
    static const QHash<QString, Call> table {
        {"teacher.login", [](QObject *p) { return TeacherApis::instance()->login(p, "olsen", "pelto-olsen-1"); }},
        {"teacher.schedule", [](QObject *p) { return StudentApis::instance()->getScheduleByDay(p, 1491523200u); }},
        {"teacher.getclassinfo", [](QObject *p) { return StudentApis::instance()->getTeacherClassInfo(p, 50001); }},
        {"teacher.classinfo", [](QObject *p) { return StudentApis::instance()->getClassInfo(p, "50001"); }},
    };
    return table;
}

// Whether the canned body reads as the answer of its call.
bool readsAsItsAnswer(const QString &apiName, const QString &body)
{
    if (apiName == QLatin1String("teacher.schedule")) {
        TeacherCourseListResponse response;
        // Parsing and error code 200 are not enough: a body with an empty list would pass both, so
        // the data must hold something too.
        return parseTeacherCourseListResponse(body, response) && response.errorCode == 200 && !response.data.isEmpty();
    }
    if (apiName == QLatin1String("teacher.getclassinfo")) {
        CourseDetailsListResponse response;
        return parseCourseDetailsListResponse(body, response) && response.errorCode == 200
            && !response.data.id.isEmpty();
    }
    if (apiName == QLatin1String("teacher.classinfo")) {
        ClassInfoResponse response;
        return parseClassInfoResponse(body, response) && response.errorCode == 200
            && response.data.rtc_sdk_info.rtc_sdk_type == 5;
    }
    return !body.isEmpty(); // the login's canned body is a line of text, not JSON
}

} // namespace

class TestCannedResponses : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void offByDefault_data();
    void offByDefault();
    void switchedOn_data();
    void switchedOn();
    void answersAfterTheDelay();
    void unknownNameGivesEmptyAnswer();

private:
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestCannedResponses::initTestCase()
{
    pelto::test::trustTestCa();
}

// Runs before each data row, giving it a server whose request count starts at 0. The server must
// exist before pointAt(), which needs its base URL. The fallback's bare errorCode is enough for a
// call to report success.
void TestCannedResponses::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    m_server->setFallback([](const HttpRecordedRequest &) { return HttpCannedAnswer::json(R"({"errorCode":200})"); });
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("teacher"));
}

// offByDefault() requires the switch to be off and no mock manager to exist, so neither may
// outlive a test. HttpMgr is destroyed while the server it was pointed at is still there.
void TestCannedResponses::cleanup()
{
    setMockEnabledForTesting(false);
    Singleton<MockHttpResponseMgr>::destroy();
    Singleton<HttpMgr>::destroy();
    m_server.reset();
    TestDevConfig::reset();
}

void TestCannedResponses::offByDefault_data()
{
    QTest::addColumn<QString>("apiName");
    // The row name is also the key into cannedCalls(). A name missing there would yield an empty
    // std::function, and calling that throws.
    for (const char *name : {"teacher.login", "teacher.schedule", "teacher.getclassinfo", "teacher.classinfo"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestCannedResponses::offByDefault()
{
    QFETCH(QString, apiName);
    QVERIFY(!mockEnabled());
    QObject parent;
    EntityNetworkReplyHolder *holder = cannedCalls().value(apiName)(&parent);
    QVERIFY(!qobject_cast<MockEntityNetworkReplyHolder *>(holder));
    // Attaching the spy after the call works because the answer arrives through the event loop,
    // which first runs again in wait().
    QSignalSpy succeeded(holder, &EntityNetworkReplyHolder::signal_onSuccess);
    QVERIFY(succeeded.wait(5000));
    QCOMPARE(m_server->requestCount(), 1);
    // With the switch off nothing creates the manager.
    QVERIFY(!Singleton<MockHttpResponseMgr>::existing());
}

void TestCannedResponses::switchedOn_data()
{
    offByDefault_data();
}

void TestCannedResponses::switchedOn()
{
    QFETCH(QString, apiName);
    setMockEnabledForTesting(true);
    MockHttpResponseMgr::instance()->init();
    // Read after init() and before the call, to have the exact text the holder must deliver.
    const QString body = MockHttpResponseMgr::instance()->response(apiName).body;
    QVERIFY(readsAsItsAnswer(apiName, body));

    // Owns the holder, which is deleted with it at the end of the test. The spies are declared
    // later and so go first.
    QObject parent;
    EntityNetworkReplyHolder *holder = cannedCalls().value(apiName)(&parent);
    QVERIFY(qobject_cast<MockEntityNetworkReplyHolder *>(holder));
    QCOMPARE(holder->parent(), &parent);
    QSignalSpy started(holder, &EntityNetworkReplyHolder::signal_onStart);
    QSignalSpy raw(holder, &EntityNetworkReplyHolder::signal_onRawSuccess);
    QSignalSpy succeeded(holder, &EntityNetworkReplyHolder::signal_onSuccess);
    QSignalSpy failed(holder, &EntityNetworkReplyHolder::signal_onFailure);
    QSignalSpy finished(holder, &EntityNetworkReplyHolder::signal_onFinish);
    QVERIFY(succeeded.wait(2000));
    QCOMPARE(succeeded.takeFirst().at(0).toString(), body);
    // One more round of events, so that a signal sent late, after the success, is counted as well.
    QCoreApplication::processEvents();
    // takeFirst() has removed one success, so a sum of 0 means there was exactly one, and no
    // start, raw success, failure or finish signal from the mock.
    QCOMPARE(started.count() + raw.count() + failed.count() + finished.count() + succeeded.count(), 0);
    QCOMPARE(m_server->requestCount(), 0);
}

void TestCannedResponses::answersAfterTheDelay()
{
    QObject parent;
    QElapsedTimer clock;
    // Started before the holder exists, so the measured time covers the whole 120 ms delay.
    clock.start();
    auto *holder = new MockEntityNetworkReplyHolder(&parent, MockResponse {120, QStringLiteral("not json")});
    QSignalSpy succeeded(holder, &EntityNetworkReplyHolder::signal_onSuccess);
    QSignalSpy failed(holder, &EntityNetworkReplyHolder::signal_onFailure);
    // A round of events straight after creation must not bring the answer yet.
    QCoreApplication::processEvents();
    QCOMPARE(succeeded.count(), 0);
    QVERIFY(succeeded.wait(3000));
    // A precise single-shot timer never fires early.
    QVERIFY(clock.elapsed() >= 120);
    // The text is handed on as it is: a body that isn't JSON still counts as a success.
    QCOMPARE(succeeded.takeFirst().at(0).toString(), QStringLiteral("not json"));
    QCOMPARE(failed.count(), 0);
}

// Asking for a name without a canned body is no error: the response has no delay and an empty
// body.
void TestCannedResponses::unknownNameGivesEmptyAnswer()
{
    MockHttpResponseMgr::instance()->init();
    const MockResponse response = MockHttpResponseMgr::instance()->response(QStringLiteral("student.login"));
    QCOMPARE(response.delay, 0);
    QVERIFY(response.body.isEmpty());
}

PELTO_QTEST_GUILESS_MAIN(TestCannedResponses)
#include "tst_cannedresponses.moc"
