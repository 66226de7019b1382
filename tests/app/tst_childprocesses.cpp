// What the program started itself ends with it; what it started detached does not.
#include "app/ChildProcesses.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// Tells whether a process still runs by the state letter after the bracketed name in its stat
// file. A zombie, state Z, counts as ended, because its entry stays until its parent collects it.
bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    return !stat.readAll().contains(") Z ");
}

} // namespace

class TestChildProcesses : public QObject
{
    Q_OBJECT
private slots:
    void childrenAndTheirChildrenEndDetachedStay();
};

void TestChildProcesses::childrenAndTheirChildrenEndDetachedStay()
{
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    QVERIFY(!sh.isEmpty());
    // A child with a child of its own, and one that ignores the request to end.
    QProcess parent;
    // The shell prints the process id of its background sleep, then waits, so it remains the
    // parent of that sleep.
    parent.start(sh, {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $!; wait")});
    QVERIFY(parent.waitForStarted(5000));
    QVERIFY(parent.waitForReadyRead(5000));
    const qint64 grandchild = parent.readLine().trimmed().toLongLong();
    QVERIFY(grandchild > 0);
    QProcess stubborn;
    // "ready" is printed after the trap is set, so once it has been read the shell is sure to
    // ignore SIGTERM.
    stubborn.start(sh, {QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo ready; while :; do sleep 1; done")});
    QVERIFY(stubborn.waitForReadyRead(5000));
    // Started detached, as the helper daemon and the launcher are.
    qint64 detached = 0;
    QVERIFY(QProcess::startDetached(
        QStandardPaths::findExecutable(QStringLiteral("sleep")), {QStringLiteral("60")}, QString(), &detached));

    const QList<qint64> below = ChildProcesses::descendantsOf(::getpid());
    QVERIFY(below.contains(parent.processId()));
    QVERIFY(below.contains(grandchild));
    QVERIFY(below.contains(stubborn.processId()));
    QVERIFY(!below.contains(detached));
    // Parents come before their own children in the list.
    QVERIFY(below.indexOf(parent.processId()) < below.indexOf(grandchild));

    // At least three rather than exactly three, because the stubborn shell may have a "sleep 1" of
    // its own running.
    QVERIFY(ChildProcesses::endAll(300) >= 3);
    QVERIFY(parent.waitForFinished(5000));
    QVERIFY(stubborn.waitForFinished(5000));
    // This shell ignores SIGTERM and its loop has no end, so an exit by signal shows that
    // something stronger was sent.
    QCOMPARE(stubborn.exitStatus(), QProcess::CrashExit);
    // The grandchild is not this process's to wait for, so its end is polled.
    QTRY_VERIFY(!isAlive(grandchild));
    QVERIFY(isAlive(detached));
    ::kill(pid_t(detached), SIGKILL);
    // Both direct children were collected by the waits above, so not even a zombie may remain in
    // the list.
    QCOMPARE(ChildProcesses::descendantsOf(::getpid()), QList<qint64> {});
}

PELTO_QTEST_GUILESS_MAIN(TestChildProcesses)
#include "tst_childprocesses.moc"
