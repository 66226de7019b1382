/*
 * Checks the process table against live processes and against a made-up folder laid out like
 * /proc. The live tests start children under chosen names and look for them, end them or let them
 * run detached. The made-up folder stands in for cases that are hard to bring about, such as a
 * program replaced on disk or a kernel thread. Names come from the exe link of a process rather
 * than from its command line or the short name the kernel keeps.
 */
#include "platform/os/ExecutableName.h"
#include "platform/os/LinuxProcessTable.h"
#include "platform/os/ProcessTable.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

class TestProcessTable : public QObject
{
    Q_OBJECT
private slots:
    void executableNames();
    void findsOwnProcess();
    void findsChildByFullNameNotComm();
    void readsEntriesOfATable_data();
    void readsEntriesOfATable();
    void terminateAndRunning();
    void startDetached();
};

// The .exe ending is dropped in any case of letters, while the rest of the name keeps its own:
// Wardeno.EXE becomes Wardeno. A name without the ending comes back unchanged.
void TestProcessTable::executableNames()
{
    QCOMPARE(platform::executableName(QStringLiteral("pelto")), QStringLiteral("pelto"));
    QCOMPARE(platform::executableBaseName(QStringLiteral("pelto.exe")), QStringLiteral("pelto"));
    QCOMPARE(platform::executableBaseName(QStringLiteral("Wardeno.EXE")), QStringLiteral("Wardeno"));
    QCOMPARE(platform::executableBaseName(QStringLiteral("pelto")), QStringLiteral("pelto"));
}

void TestProcessTable::findsOwnProcess()
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QList<qint64> pids = platform::processTable().findByName(self);
    QVERIFY(pids.contains(QCoreApplication::applicationPid()));
    // The ending is ignored in a search, so a caller may ask by a Windows-style name.
    QVERIFY(platform::processTable()
                .findByName(self + QStringLiteral(".exe"))
                .contains(QCoreApplication::applicationPid()));
    // Every listed process belongs to this user: pid 1 only when we are the user that owns it.
    bool hasInit = false;
    for (const auto &pe : platform::processTable().processes())
        hasInit = hasInit || pe.pid == 1;
    // An ordinary user must not see pid 1 in the list, but root has to when root owns it. The
    // expected value is worked out here so that the test holds for both.
    QCOMPARE(hasInit, ::getuid() == 0 && QFileInfo(QStringLiteral("/proc/1")).ownerId() == 0);
}

void TestProcessTable::findsChildByFullNameNotComm()
{
    // A name longer than the 15 characters the kernel keeps in comm.
    QTemporaryDir tmp;
    const QString sleepBin = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleepBin.isEmpty());
    // This name has 23 characters. The kernel's short name would stop after 15, at
    // "pelto-long-name", so a search by that could not tell this program from others that begin
    // alike.
    const QString longName = tmp.filePath(QStringLiteral("pelto-long-name-sleeper"));
    // A copy, not a link: /proc/<pid>/exe shows the file a link leads to, and the child would
    // appear as sleep.
    QVERIFY(QFile::copy(sleepBin, longName));

    QProcess child;
    child.start(longName, {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());
    platform::LinuxProcessTable table;
    QTRY_VERIFY(table.findByName(QStringLiteral("pelto-long-name-sleeper")).contains(child.processId()));
    // One character short must not match, so the search compares whole names and not beginnings.
    QVERIFY(!table.findByName(QStringLiteral("pelto-long-name-sleepe")).contains(child.processId()));
    QVERIFY(!table.findByName(QStringLiteral("sleep")).contains(child.processId()));
    const auto all = table.processes();
    auto it = std::find_if(
        all.begin(), all.end(), [&](const platform::ProcessEntry &pe) { return pe.pid == child.processId(); });
    QVERIFY(it != all.end());
    QCOMPARE(it->exePath, longName);
    // Ends the child now instead of after its 30 seconds, and before its folder is removed.
    child.kill();
    child.waitForFinished();
}

void TestProcessTable::readsEntriesOfATable_data()
{
    // A process folder as the kernel shows it: an exe link (or none) and a command line.
    QTest::addColumn<QString>("exeLink"); // empty: no link
    QTest::addColumn<QByteArray>("cmdline");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<QString>("exePath");
    QTest::newRow("running program") << "/opt/pelto/1.3.7.3/pelto" << QByteArray("pelto\0") << true << "pelto"
                                     << "/opt/pelto/1.3.7.3/pelto";
    // The kernel adds " (deleted)" to the link when the file of a running program is gone. The
    // table has to take it off, or a program would no longer be found by name after its own
    // upgrade.
    QTest::newRow("replaced on disk by an upgrade")
        << "/opt/pelto/1.3.7.3/pelto (deleted)" << QByteArray("pelto\0") << true << "pelto"
        << "/opt/pelto/1.3.7.3/pelto";
    QTest::newRow("long name, link wins over the command line")
        << "/opt/pelto-long-name-program" << QByteArray("other\0") << true << "pelto-long-name-program"
        << "/opt/pelto-long-name-program";
    QTest::newRow("kernel thread: no link, no command line")
        << QString() << QByteArray() << false << QString() << QString();
}

// Lays out one process folder, 4242, in a temporary folder and reads it through a table rooted
// there. The link may point to a program that does not exist, as its text is what counts. The
// folder belongs to the user running the test, so the rule of listing just one's own processes
// does not hide it.
void TestProcessTable::readsEntriesOfATable()
{
    QFETCH(QString, exeLink);
    QFETCH(QByteArray, cmdline);
    QFETCH(bool, listed);
    QFETCH(QString, exeName);
    QFETCH(QString, exePath);
    QTemporaryDir proc;
    QVERIFY(QDir(proc.path()).mkpath(QStringLiteral("4242")));
    // Folders that are no process are passed over.
    QVERIFY(QDir(proc.path()).mkpath(QStringLiteral("self")));
    QVERIFY(QDir(proc.path()).mkpath(QStringLiteral("net")));
    if (!exeLink.isEmpty())
        QVERIFY(QFile::link(exeLink, proc.filePath(QStringLiteral("4242/exe"))));
    QFile command(proc.filePath(QStringLiteral("4242/cmdline")));
    QVERIFY(command.open(QIODevice::WriteOnly));
    command.write(cmdline);
    command.close();

    const QList<platform::ProcessEntry> all = platform::LinuxProcessTable(proc.path()).processes();
    // One entry at most: neither self nor net may be counted, though both lie beside the process
    // folder.
    QCOMPARE(all.size(), listed ? 1 : 0);
    if (listed) {
        QCOMPARE(all.first().pid, qint64(4242));
        QCOMPARE(all.first().exeName, exeName);
        QCOMPARE(all.first().exePath, exePath);
    }
}

void TestProcessTable::terminateAndRunning()
{
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());
    platform::LinuxProcessTable table;
    QVERIFY(table.isRunning(child.processId()));
    QVERIFY(table.terminate(child.processId()));
    // Waiting also collects the child's exit status. Until then an ended process keeps its pid as
    // a zombie, and the check below could still find it.
    QVERIFY(child.waitForFinished(5000));
    QVERIFY(!table.isRunning(child.processId()));
    // These must be refused before any signal is sent: to kill(), 0 means the caller's whole
    // process group and -1 every process the user may signal.
    QVERIFY(!table.terminate(0));
    QVERIFY(!table.terminate(-1));
    QVERIFY(!table.isRunning(0));
}

void TestProcessTable::startDetached()
{
    QTemporaryDir tmp;
    const QString marker = tmp.filePath(QStringLiteral("ran"));
    platform::LinuxProcessTable table;
    // After -c and the script, sh takes the next argument as $0 and the one after it as $1. The
    // script so writes "arg0" into the marker file, which shows that the arguments arrive whole
    // and in order.
    const qint64 pid = table.startDetached(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("echo $0 > \"$1\""), QStringLiteral("arg0"), marker});
    QVERIFY(pid > 0);
    // The shell creates the file before echo writes to it, so its existence alone would be too
    // early a sign.
    QTRY_VERIFY(QFile::exists(marker) && QFileInfo(marker).size() > 0);
    // A program that cannot be started gives 0, which is no valid pid, so callers can test for it.
    QCOMPARE(table.startDetached(tmp.filePath(QStringLiteral("no-such-program")), {}), qint64(0));
}

PELTO_QTEST_GUILESS_MAIN(TestProcessTable)
#include "tst_processtable.moc"
