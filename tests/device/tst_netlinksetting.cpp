/*
 * Checks the line chooser panel and its probe threads against a local HTTP server. A probe
 * requests the test path, measures the answer on the program's clock and emits
 * signal_currentNetworkDelay, which the panel turns into a signal image in the row of that line.
 * The request handler itself moves the stopped clock on, so measured delays are exact and
 * independent of the machine's speed. The chosen line is state of the whole process, so cleanup()
 * sets it back to 0 for the next test.
 */
#include "app/StartOrder.h"
#include "core/Translatelanguage.h"
#include "device/NetLinkSetting.h"
#include "device/NetworkingTestThread.h"
#include "net/ApiHost.h"
#include "net/HttpMgr.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>

#include <memory>

using namespace pelto::test;

namespace {

const QString kTestPath = QStringLiteral("/PTV1/Public/test");
// Both bodies are valid JSON; the probe has to tell success from refusal by errorCode.
const QByteArray kOk = R"({"errorCode":200,"errorMsg":"","data":{}})";
const QByteArray kRefused = R"({"errorCode":500,"errorMsg":"busy","data":null})";

QString labelSheet(const NetLinkSetting &panel, int row)
{
    return panel.findChild<QLabel *>(QStringLiteral("labelSignal_%1").arg(row))->styleSheet();
}

} // namespace

class TestNetLinkSetting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsOnLineOneEveryRun();
    void signalFromTiming_data();
    void signalFromTiming();
    void retriesUntilAnswered_data();
    void retriesUntilAnswered();
    void choosingALineSteersLaterCalls();
    void panelStartsFiveProbesOnce();

private:
    // The probe's path answers each request after the next of the delays (on the program's clock,
    // stopped for the test), refusing the first failures.
    void answerAfter(int failures, QList<qint64> delaysMs);

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<ActionEventLogFiles> m_logs;
};

void TestNetLinkSetting::initTestCase()
{
    // Done before any probe runs, because a queued signal can carry a custom type between threads
    // only once that type is registered.
    registerStartupMetaTypes();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
}

void TestNetLinkSetting::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    // Port 0 leaves the choice of a free port to the system, so baseUrl() is usable only after
    // this call.
    QVERIFY(m_server->listenOn(0));
    TestDevConfig::pointAt(m_server->baseUrl());
    m_logs = std::make_unique<ActionEventLogFiles>();
}

void TestNetLinkSetting::cleanup()
{
    // Gives the clock back to the system, since answerAfter() leaves it stopped.
    TestServices::clock().followSystem();
    setNetLinkType(0);
    m_logs.reset();
    // The HTTP manager goes before the server it talks to.
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

// For failures = 2 the requests with index 0 and 1 are refused and index 2 is accepted. Each
// request first advances the clock by its own delay, so the probe sees that much time pass while
// it waits. Requests beyond the end of the list add 0 ms, as QList::value() returns a default
// there.
void TestNetLinkSetting::answerAfter(int failures, QList<qint64> delaysMs)
{
    TestServices::clock().set(50000);
    // The counter is shared with the handler, which outlives this function.
    auto served = std::make_shared<int>(0);
    m_server->route(kTestPath, [served, failures, delaysMs](const HttpRecordedRequest &) {
        TestServices::clock().advance(delaysMs.value(*served));
        // The increment comes after the comparison and after the delay was picked, so both use the
        // same index.
        return HttpCannedAnswer::json((*served)++ < failures ? kRefused : kOk);
    });
}

void TestNetLinkSetting::startsOnLineOneEveryRun()
{
    // The line is not among anything stored: a new run starts on "Line 1".
    QCOMPARE(getNetLinkType(), 0);
    NetLinkSetting panel;
    QVERIFY(panel.findChild<QRadioButton *>(QStringLiteral("radioButton_1"))->isChecked());
    QCOMPARE(panel.chosenLine(), NETLINK_MAIN);
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("labelTitle"))->text(),
        Translatelanguage::instance()->translate(QStringLiteral("selNetlink"), 0));
    QVERIFY(panel.windowFlags() & Qt::FramelessWindowHint);

    QTest::mouseClick(panel.findChild<QRadioButton *>(QStringLiteral("radioButton_4")), Qt::LeftButton);
    QCOMPARE(getNetLinkType(), 3);
    // Within the run a new panel shows the choice; on disk nothing mentions it.
    NetLinkSetting again;
    QVERIFY(again.findChild<QRadioButton *>(QStringLiteral("radioButton_4"))->isChecked());
    // Hidden files are included because settings commonly live in dot directories. The search
    // ignores case, so any spelling of the key in an .ini or .conf file is found.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.fileName().endsWith(QLatin1String(".ini")) || file.fileName().endsWith(QLatin1String(".conf"))) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().toLower().contains("netlink"), qPrintable(file.fileName()));
        }
    }
}

void TestNetLinkSetting::signalFromTiming_data()
{
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("delay");
    // The rows sit on the borders of the levels. The logged delay is the lower bound of the level
    // and not the measured time: 299 ms is logged as 0ms, and 1900 ms as 600ms.
    QTest::newRow("299 ms") << 299 << "signalStrong"
                            << "0ms";
    QTest::newRow("300 ms") << 300 << "signalWeak"
                            << "300ms";
    QTest::newRow("600 ms") << 600 << "signalBad"
                            << "600ms";
    QTest::newRow("1900 ms") << 1900 << "signalBad"
                             << "600ms";
}

void TestNetLinkSetting::signalFromTiming()
{
    QFETCH(int, elapsedMs);
    QFETCH(QString, image);
    QFETCH(QString, delay);
    answerAfter(0, {elapsedMs});
    NetLinkSetting panel;
    // The panel's own probes are not started here; this one stands alone, wired to the panel by
    // hand before start() so that its single report is not missed.
    auto *probe = new NetworkingTestThread(NETLINK_REGION_2, &panel);
    connect(
        probe, &NetworkingTestThread::signal_currentNetworkDelay, &panel, &NetLinkSetting::slot_currentNetworkDelay);
    QSignalSpy reported(probe, &NetworkingTestThread::signal_currentNetworkDelay);
    QSignalSpy finished(probe, &QThread::finished);
    probe->start();
    QVERIFY(reported.wait(5000));
    QCOMPARE(reported.at(0).at(0).value<NETLINK_TYPE>(), NETLINK_REGION_2);
    // The strings are compared exactly: the sheet of a measured signal has no closing semicolon,
    // while the noSignal sheet has one.
    QCOMPARE(labelSheet(panel, 3), QStringLiteral("border-image: url(:/image/login/%1.png)").arg(image));
    // Only the row of the probed line changes; row 1 keeps its initial image.
    QCOMPARE(labelSheet(panel, 1), QStringLiteral("border-image: url(:/image/login/noSignal.png);"));
    // The thread may have finished during the previous wait, and wait() sees only new emissions,
    // so the count is looked at first.
    QVERIFY(finished.count() == 1 || finished.wait(5000));
    QCOMPARE(m_logs->actions(QStringLiteral("current_networking_link")),
        QStringList {QStringLiteral("normal|{URL:%1, delay:%2}").arg(m_server->baseUrl(), delay)});
    QCOMPARE(m_server->requests(kTestPath).size(), 1);
    QCOMPARE(probe->requestTimeoutMs(), 2000);
}

void TestNetLinkSetting::retriesUntilAnswered_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("sheet");
    // Sent at 0, 100, 1000 and 1100 ms; the answer 299 ms after the third request.
    QTest::newRow("two failures, then an answer") << 2 << 3 << "border-image: url(:/image/login/signalStrong.png)";
    // Four refusals end the probe without a report, and the row stays at noSignal.
    QTest::newRow("four failures") << 4 << 4 << "border-image: url(:/image/login/noSignal.png);";
}

void TestNetLinkSetting::retriesUntilAnswered()
{
    QFETCH(int, failures);
    QFETCH(int, requests);
    QFETCH(QString, sheet);
    // With two failures the clock reads 100 after the first request, 1000 after the second and
    // 1299 after the third. The third was sent at 1000, so 299 ms is measured, which is
    // signalStrong. Counting from the first request would give 1299 ms and signalBad, so this row
    // also proves that the measurement starts again with each request.
    answerAfter(failures, {100, 900, requests == 3 ? 299 : 100, 199});
    NetLinkSetting panel;
    auto *probe = new NetworkingTestThread(NETLINK_MAIN, &panel);
    connect(
        probe, &NetworkingTestThread::signal_currentNetworkDelay, &panel, &NetLinkSetting::slot_currentNetworkDelay);
    QSignalSpy reported(probe, &NetworkingTestThread::signal_currentNetworkDelay);
    QSignalSpy finished(probe, &QThread::finished);
    probe->start();
    // Waits for the end of the thread and not for a report, because the row with four failures
    // never sends one.
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_server->requests(kTestPath).size(), requests);
    QCOMPARE(reported.count(), failures < 4 ? 1 : 0);
    QCOMPARE(labelSheet(panel, 1), sheet);
    const QStringList errors = m_logs->actions(QStringLiteral("networking_test_failure"));
    // One log line for each refused request, including those that were followed by a success.
    QCOMPARE(errors.size(), failures);
    for (const QString &line : errors)
        QCOMPARE(line, QStringLiteral("error|{currentNetLink:0, URL:%1}").arg(m_server->baseUrl()));
}

void TestNetLinkSetting::choosingALineSteersLaterCalls()
{
    // Leaves the local server for the built-in addresses, so the host chosen by each line can be
    // compared as text.
    TestDevConfig::useBuiltin(QStringLiteral("master"));
    NetLinkSetting panel;
    QTest::mouseClick(panel.findChild<QRadioButton *>(QStringLiteral("radioButton_3")), Qt::LeftButton);
    QCOMPARE(panel.chosenLine(), NETLINK_REGION_2);
    QCOMPARE(
        getUrl(QStringLiteral("/PTV1/Time/now"), true), QStringLiteral("https://api-eu.pelto.example/PTV1/Time/now"));
    // The whole list is compared, so the one click so far must have logged exactly one entry.
    QCOMPARE(m_logs->actions(QStringLiteral("current_choose_networking_link")),
        QStringList {QStringLiteral("normal|{URL:https://api-eu.pelto.example}")});
    QTest::mouseClick(panel.findChild<QRadioButton *>(QStringLiteral("radioButton_1")), Qt::LeftButton);
    QCOMPARE(getUrl(QString(), true), QStringLiteral("https://api.pelto.example"));
}

void TestNetLinkSetting::panelStartsFiveProbesOnce()
{
    m_server->reply(kTestPath, HttpCannedAnswer::json(kOk));
    NetLinkSetting panel;
    QVERIFY(!panel.isTestStarted());
    panel.slot_updateNetSignalStrength();
    QVERIFY(panel.isTestStarted());
    QVERIFY(m_server->waitForRequests(5));
    // Opened again while the probes run: none more.
    panel.slot_updateNetSignalStrength();
    // The probes are children of the panel, which is how they are found. Their order does not
    // matter, so the line numbers are sorted before the comparison.
    const QList<NetworkingTestThread *> probes = panel.findChildren<NetworkingTestThread *>();
    QCOMPARE(probes.size(), 5);
    QList<int> lines;
    for (NetworkingTestThread *probe : probes)
        lines.append(probe->netLink());
    std::sort(lines.begin(), lines.end());
    QCOMPARE(lines, (QList<int> {0, 1, 2, 3, 4}));
    // The search is case-sensitive: "signal" matches signalStrong, signalWeak and signalBad but
    // not noSignal, so each row must have received a report.
    for (int row = 1; row <= 5; ++row)
        QTRY_VERIFY_WITH_TIMEOUT(labelSheet(panel, row).contains(QLatin1String("signal")), 5000);
    // Still five, although the slot ran twice.
    QCOMPARE(m_server->requests(kTestPath).size(), 5);

    // Closing stops them; the next opening measures afresh.
    panel.close();
    QVERIFY(!panel.isTestStarted());
    // The probe pointers are used after close(), so closing must not delete the threads before
    // they have been waited for here.
    for (NetworkingTestThread *probe : probes)
        QVERIFY(probe->wait(5000));
    panel.slot_updateNetSignalStrength();
    // The server counts from its start: five requests of the first opening and five of the second.
    QVERIFY(m_server->waitForRequests(10));
}

PELTO_QTEST_MAIN(TestNetLinkSetting)
#include "tst_netlinksetting.moc"
