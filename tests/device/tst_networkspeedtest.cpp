/*
 * Checks the mean round trip of a series of pings and the yes-or-no result of a host lookup. In
 * the table test the worker gets a scripted ping engine and a pause that only records its length,
 * so the run needs neither network nor time. A further test drives the worker with real echoes to
 * loopback in its own thread, where the result signal ends the thread and the end of the thread
 * deletes the worker.
 */
#include "device/NetWorkChecker.h"
#include "device/NetworkSpeedTestThread.h"
#include "platform/ping/IPingEngine.h"
#include "tests/support/TestMain.h"

#include <QHostInfo>
#include <QSignalSpy>
#include <QThread>
#include <QVector>

#include <memory>

using namespace pelto::test;

namespace {

// Answers each echo with the next scripted round trip; -1 is an echo nobody answers.
class ScriptedPingEngine : public IPingEngine
{
public:
    // The list of hosts is borrowed and must outlive the engine, because the worker makes the
    // engine through a factory and the test reads the list afterwards.
    ScriptedPingEngine(QList<int> script, QList<QByteArray> *hosts)
        : m_script(std::move(script))
        , m_hosts(hosts)
    { }

    // Notes host and timeout, then leaves the address handling to the base class, which is
    // expected to come back through pingAddress() below.
    bool ping(const char *host, PingReply *reply, unsigned timeoutMs) override
    {
        m_hosts->append(QByteArray(host) + ' ' + QByteArray::number(timeoutMs));
        return IPingEngine::ping(host, reply, timeoutMs);
    }

    // Takes one entry from the script for each echo. An exhausted script counts as lost, like -1,
    // and a lost echo leaves the reply untouched.
    bool pingAddress(quint32, PingReply *reply, unsigned) override
    {
        const int ms = m_script.isEmpty() ? -1 : m_script.takeFirst();
        if (ms < 0)
            return false;
        reply->roundTripMs = ms;
        return true;
    }

private:
    QList<int> m_script;
    QList<QByteArray> *m_hosts;
};

} // namespace

class TestNetworkSpeedTest : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void meanOfAnswered_data();
    void meanOfAnswered();
    void realRunOnLoopback();
    void hostCheck();
};

void TestNetworkSpeedTest::defaults()
{
    NetworkSpeedTestThread worker(4);
    QCOMPARE(worker.echoTimeoutMs(), 1500u);
    QCOMPARE(worker.echoGapMs(), 200);
    // A count of 0 is raised to 1, so at least one echo is sent.
    QCOMPARE(NetworkSpeedTestThread(0).pingCount(), 1);
    // Set by name, read through the getters: with a misspelt name setProperty() would only add a
    // dynamic property, and the getter would show it.
    worker.setProperty("domainName", QStringLiteral("api.example"));
    worker.setProperty("ipAddress", QStringLiteral("127.0.0.1"));
    QCOMPARE(worker.domainName(), QStringLiteral("api.example"));
    QCOMPARE(worker.ipAddress(), QStringLiteral("127.0.0.1"));
}

void TestNetworkSpeedTest::meanOfAnswered_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("script");
    QTest::addColumn<int>("mean");
    QTest::addColumn<int>("pauses");
    // Lost echoes do not enter the mean: -1, 50, 60, 70 gives 180 / 3 = 60, and 1, 2, 2, 2 gives 7
    // / 4, cut to 1. With four echoes there are four pauses, so one follows the last echo too; a
    // single echo has none.
    QTest::newRow("count 1: no gap") << 1 << QList<int> {25} << 25 << 0;
    QTest::newRow("all lost") << 4 << QList<int> {-1, -1, -1, -1} << -1 << 4;
    QTest::newRow("first answered, rest lost") << 4 << QList<int> {40, -1, -1, -1} << 40 << 4;
    QTest::newRow("first lost, rest answered") << 4 << QList<int> {-1, 50, 60, 70} << 60 << 4;
    QTest::newRow("truncated towards zero") << 4 << QList<int> {1, 2, 2, 2} << 1 << 4;
}

void TestNetworkSpeedTest::meanOfAnswered()
{
    QFETCH(int, count);
    QFETCH(QList<int>, script);
    QFETCH(int, mean);
    QFETCH(int, pauses);
    QList<QByteArray> hosts;
    QList<int> gaps;
    NetworkSpeedTestThread worker(count);
    worker.setProperty("ipAddress", QStringLiteral("192.0.2.7"));
    worker.setEngineFactory([script, &hosts] { return std::make_unique<ScriptedPingEngine>(script, &hosts); });
    worker.setPause([&gaps](int ms) { gaps.append(ms); });
    QSignalSpy result(&worker, &NetworkSpeedTestThread::signal_networkQuality);

    // Called directly on this thread, so the result is there when the call returns.
    worker.startTestSpeed();

    QCOMPARE(result.count(), 1);
    QCOMPARE(result.at(0).at(0).toInt(), mean);
    QCOMPARE(gaps, QVector<int>(pauses, 200).toList());
    QCOMPARE(hosts, QVector<QByteArray>(count, "192.0.2.7 1500").toList());
}

void TestNetworkSpeedTest::realRunOnLoopback()
{
    // As the settings window runs it: moved into a thread, the result queued back.
    auto *worker = new NetworkSpeedTestThread(2);
    worker->setProperty("ipAddress", QStringLiteral("127.0.0.1"));
    worker->setEchoGapMs(1);
    QThread thread;
    // The worker has no parent, since an object with a parent cannot be moved to another thread.
    // All connections are made before start(), so neither the start nor the result can slip past.
    worker->moveToThread(&thread);
    connect(&thread, &QThread::started, worker, &NetworkSpeedTestThread::startTestSpeed);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &NetworkSpeedTestThread::signal_networkQuality, &thread, &QThread::quit);
    QSignalSpy result(worker, &NetworkSpeedTestThread::signal_networkQuality);
    QSignalSpy finished(&thread, &QThread::finished);
    thread.start();
    QVERIFY(result.wait(10000));
    QVERIFY2(result.at(0).at(0).toInt() >= 0, "loopback answers");
    QVERIFY(finished.count() == 1 || finished.wait(5000));
    // A QThread must not be destroyed while it still runs, and this one lives on the stack.
    thread.wait();
}

void TestNetworkSpeedTest::hostCheck()
{
    NetWorkChecker checker;
    QSignalSpy result(&checker, &NetWorkChecker::signalLookUpHostResult);
    QHostInfo failed;
    failed.setError(QHostInfo::HostNotFound);
    failed.setErrorString(QStringLiteral("no such host"));
    // The slot gets finished lookup results made by hand, so no name is really resolved. An error
    // gives false, an address without an error gives true.
    checker.slot_onLookupHost(failed);
    QHostInfo found;
    found.setAddresses({QHostAddress(QHostAddress::LocalHost)});
    checker.slot_onLookupHost(found);
    QCOMPARE(result.count(), 2);
    QCOMPARE(result.at(0).at(0).toBool(), false);
    QCOMPARE(result.at(1).at(0).toBool(), true);
}

PELTO_QTEST_GUILESS_MAIN(TestNetworkSpeedTest)
#include "tst_networkspeedtest.moc"
