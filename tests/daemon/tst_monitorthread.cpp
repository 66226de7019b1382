#include "daemon/CMonitorThread.h"
#include "daemon/WatchedProcessName.h"
#include "platform/os/IProcessTable.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>

#include <atomic>
#include <functional>

using pelto::test::MessageCapture;

namespace {

// A process table the test fills; counts the snapshots taken. A bare name is a program in the helper's own
// folder, a path one elsewhere, and "?name" one whose executable path cannot be read.
class FakeProcessTable final : public platform::IProcessTable
{
public:
    explicit FakeProcessTable(const QStringList &names = {}) { setNames(names); }

    void setNames(const QStringList &names)
    {
        QMutexLocker lock(&m_mutex);
        m_names = names;
    }
    // Names by snapshot number (from 1), in place of the fixed list.
    void setScript(std::function<QStringList(int)> script)
    {
        QMutexLocker lock(&m_mutex);
        m_script = std::move(script);
    }
    int snapshots() const { return m_snapshots.load(); }

    QList<platform::ProcessEntry> processes() const override
    {
        const int snapshot = ++m_snapshots;
        QMutexLocker lock(&m_mutex);
        const QStringList names = m_script ? m_script(snapshot) : m_names;
        QList<platform::ProcessEntry> entries;
        qint64 pid = 100;
        for (const QString &name : names) {
            platform::ProcessEntry entry;
            entry.pid = ++pid;
            if (name.startsWith(QLatin1Char('/'))) {
                entry.exePath = name;
                entry.exeName = QFileInfo(name).fileName();
            } else if (name.startsWith(QLatin1Char('?'))) {
                entry.exeName = name.mid(1);
            } else {
                entry.exeName = name;
                entry.exePath = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
            }
            entries << entry;
        }
        return entries;
    }
    QList<qint64> findByName(const QString &) const override { return {}; }
    bool isRunning(qint64) const override { return false; }
    bool terminate(qint64) override { return false; }
    qint64 startDetached(const QString &, const QStringList &, const QString &) override { return 0; }

private:
    mutable QMutex m_mutex;
    QStringList m_names;
    std::function<QStringList(int)> m_script;
    mutable std::atomic<int> m_snapshots {0};
};

const QStringList kOthers {QStringLiteral("tst_monitorthread"), QStringLiteral("bash")};

// Polls without a pause and finds the uploader idle, unless a test says otherwise.
CMonitorThreadOptions quickOptions(FakeProcessTable *table, int graceMs = 1)
{
    CMonitorThreadOptions options;
    options.pollMs = 1;
    options.graceMs = graceMs;
    options.processTable = table;
    options.uploaderIdle = [] { return true; };
    return options;
}

} // namespace

class TestMonitorThread : public QObject
{
    Q_OBJECT
private slots:
    void init() { setWatchedProcessName(QStringLiteral("pelto")); }

    void matching_data();
    void matching();
    void quitsAfterTwoIdleMisses();
    void busyUploaderPostpones();
    void runningProgramKeepsWatching();
    void stopDuringGraceWait();
    void emptyNameNeverMatches();
    void programOfAnotherRootDoesNotKeepItAlive();
};

void TestMonitorThread::matching_data()
{
    QTest::addColumn<QStringList>("processes");
    QTest::addColumn<QString>("watched");
    QTest::addColumn<bool>("running");

    QTest::newRow("same name") << QStringList {"bash", "pelto"} << "pelto" << true;
    QTest::newRow("other letter case") << QStringList {"PeLtO"} << "pelto" << true;
    QTest::newRow("watched name in capitals") << QStringList {"pelto"} << "PELTO" << true;
    QTest::newRow("process name only begins with it") << QStringList {"pelto_teacherHelper"} << "pelto" << false;
    QTest::newRow("process name is a prefix of it") << QStringList {"pel"} << "pelto" << false;
    QTest::newRow("process name ends with it") << QStringList {"xpelto"} << "pelto" << false;
    QTest::newRow("empty watched name") << QStringList {"pelto", ""} << "" << false;
    QTest::newRow("no processes") << QStringList {} << "pelto" << false;
    // Only the program of the helper's own install counts.
    QTest::newRow("same name in another install root")
        << QStringList {"/tmp/other-root/1.3.7.3/pelto", "/tmp/other-root/1.3.7.3/Wardeno"} << "pelto" << false;
    QTest::newRow("same name in a folder beneath") << QStringList {"bin/pelto"} << "pelto" << false;
    QTest::newRow("own and another root's")
        << QStringList {"/tmp/other-root/1.3.7.3/pelto", "pelto"} << "pelto" << true;
    QTest::newRow("path unreadable") << QStringList {"?pelto"} << "pelto" << false;
}

void TestMonitorThread::matching()
{
    QFETCH(QStringList, processes);
    QFETCH(QString, watched);
    QFETCH(bool, running);
    FakeProcessTable table(processes);
    CMonitorThreadOptions options;
    options.processTable = &table;
    CMonitorThread monitor(options);
    QCOMPARE(monitor.isProcessRunning(watched), running);
}

void TestMonitorThread::quitsAfterTwoIdleMisses()
{
    FakeProcessTable table(kOthers);
    const CMonitorThreadOptions options = quickOptions(&table, 30);
    CMonitorThread monitor(options);
    QSignalSpy quit(&monitor, &CMonitorThread::signal_quitapp_now);
    MessageCapture capture;
    monitor.start();

    QVERIFY(quit.wait(5000));
    QVERIFY(monitor.wait(5000));
    QCOMPARE(quit.size(), 1);
    // The first miss starts the grace, the second (after the grace wait) ends it.
    QCOMPARE(table.snapshots(), 2);
    QVERIFY(
        capture.hasMessage(QtDebugMsg, QStringLiteral("After 30 mseconds, quillora is not running, quit helper now.")));
}

void TestMonitorThread::busyUploaderPostpones()
{
    FakeProcessTable table(kOthers);
    std::atomic<int> idleChecks {0};
    CMonitorThreadOptions options = quickOptions(&table);
    // Busy for three polls, then idle.
    options.uploaderIdle = [&idleChecks] { return ++idleChecks > 3; };
    CMonitorThread monitor(options);
    QSignalSpy quit(&monitor, &CMonitorThread::signal_quitapp_now);
    monitor.start();

    QVERIFY(quit.wait(5000));
    QVERIFY(monitor.wait(5000));
    QCOMPARE(table.snapshots(), 5);
    QCOMPARE(idleChecks.load(), 5);
}

void TestMonitorThread::runningProgramKeepsWatching()
{
    // Snapshots 1-3 find the program, 4 misses it, 5 finds it again at the end of the grace (a
    // restart), 6 and 7 miss it: only then does the daemon quit.
    FakeProcessTable table(kOthers);
    table.setScript([](int snapshot) {
        const bool present = snapshot <= 3 || snapshot == 5;
        return present ? kOthers + QStringList {"PELTO"} : kOthers;
    });
    const CMonitorThreadOptions options = quickOptions(&table);
    CMonitorThread monitor(options);
    QSignalSpy quit(&monitor, &CMonitorThread::signal_quitapp_now);
    monitor.start();

    QVERIFY(quit.wait(5000));
    QVERIFY(monitor.wait(5000));
    QCOMPARE(table.snapshots(), 7);
}

void TestMonitorThread::stopDuringGraceWait()
{
    FakeProcessTable table(kOthers);
    const CMonitorThreadOptions options = quickOptions(&table, 600000);
    CMonitorThread monitor(options);
    QSignalSpy quit(&monitor, &CMonitorThread::signal_quitapp_now);
    MessageCapture capture;
    monitor.start();
    QTRY_VERIFY_WITH_TIMEOUT(monitor.isInGrace(), 5000);

    monitor.stop();
    QVERIFY(monitor.wait(5000));
    QCoreApplication::processEvents();
    QCOMPARE(quit.size(), 0);
    QCOMPARE(table.snapshots(), 1);
    QVERIFY(!capture.contains(QStringLiteral("quit helper now")));
}

void TestMonitorThread::emptyNameNeverMatches()
{
    // Before any command 2 the watched name is empty; even a process with an empty name is no match.
    setWatchedProcessName(QString());
    FakeProcessTable table({QString(), QStringLiteral("pelto")});
    const CMonitorThreadOptions options = quickOptions(&table);
    CMonitorThread monitor(options);
    QSignalSpy quit(&monitor, &CMonitorThread::signal_quitapp_now);
    monitor.start();
    QVERIFY(quit.wait(5000));
    QVERIFY(monitor.wait(5000));
    QCOMPARE(quit.size(), 1);
}

// The helper of one install quits when its own program has gone, though a program of the same name runs
// from another install root all the while.
void TestMonitorThread::programOfAnotherRootDoesNotKeepItAlive()
{
    FakeProcessTable table(kOthers);
    table.setScript([](int snapshot) {
        const QStringList others = kOthers + QStringList {"/tmp/other-root/1.3.7.3/pelto"};
        return snapshot <= 2 ? others + QStringList {"pelto"} : others;
    });
    const CMonitorThreadOptions options = quickOptions(&table);
    CMonitorThread monitor(options);
    QSignalSpy quit(&monitor, &CMonitorThread::signal_quitapp_now);
    monitor.start();
    QVERIFY(quit.wait(5000));
    QVERIFY(monitor.wait(5000));
    QCOMPARE(table.snapshots(), 4);
}

PELTO_QTEST_GUILESS_MAIN(TestMonitorThread)
#include "tst_monitorthread.moc"
