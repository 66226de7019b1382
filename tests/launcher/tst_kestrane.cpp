/*
 * Runs a real copy of the launcher in throwaway install roots and judges it from outside, by its
 * exit code, its two output streams and the files that a fake pelto script leaves in its version
 * folder. A test builds a LaunchRoot, adds version folders and perhaps a configuration, calls
 * run() and then reads record(). The launcher may end before its child has written anything, so
 * expected records are polled for with the QTRY macros.
 */
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {

// Records its folder and arguments (NUL-separated, written in one step), then, when asked to, stays
// running as a plain sleep whose id it leaves beside the record.
const QByteArray kFakePelto = "#!/bin/sh\n"
                              "dir=$(cd \"$(dirname \"$0\")\" && pwd -P)\n"
                              "printf '%s\\0' \"$dir\" \"$@\" >\"$dir/record.tmp\"\n"
                              "mv \"$dir/record.tmp\" \"$dir/record\"\n"
                              "if [ -f \"$dir/stay\" ]; then\n"
                              "    echo $$ >\"$dir/pid.tmp\"\n"
                              "    mv \"$dir/pid.tmp\" \"$dir/pid\"\n"
                              "    exec sleep 30\n"
                              "fi\n";
// Looked for on standard error when no version can be chosen; kCorrupt2 is for a version that was
// chosen but whose program could not be started.
const QString kCorrupt = QStringLiteral("Error: the application is corrupt, please uninstall completely and reinstall");
const QString kCorrupt2
    = QStringLiteral("Error2: the application is corrupt, please  uninstall completely and reinstall");

// An install root in a temporary folder with a copy of the launcher (its root is its own folder,
// found through /proc/self/exe, so a link would point back into the build tree).
class LaunchRoot
{
public:
    // The result of the copy is kept for isReady() instead of being checked here, so a test has to
    // verify isReady() before it relies on the root. QFile::copy carries the permissions over,
    // which keeps the copy executable.
    LaunchRoot()
    {
        const QString launcher = m_dir.filePath(QStringLiteral("Kestrane"));
        m_ready = QFile::copy(QStringLiteral(KESTRANE_BINARY), launcher);
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    }
    bool isReady() const { return m_ready; }
    // Links are resolved because the script reports its folder with pwd -P. With a temporary
    // folder reached through a link, the plain path would not match the record.
    QString path() const { return QDir(m_dir.path()).canonicalPath(); }

    // A version counts as deployed through the mere presence of deploy.s, which stays empty here.
    // With withProgram false the folder can be chosen but has nothing to start.
    void addVersion(const QString &name, bool deployed, bool withProgram = true) const
    {
        QDir(m_dir.path()).mkpath(name);
        if (withProgram) {
            QFile program(m_dir.filePath(name + QStringLiteral("/pelto")));
            QVERIFY(program.open(QIODevice::WriteOnly));
            program.write(kFakePelto);
            // The script is started directly through its #! line, so it needs the execute bit. The
            // file closes at the end of this block, well before a launcher runs it; Linux can
            // refuse to execute a file that is still open for writing.
            program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        }
        if (deployed)
            writeFile(name + QStringLiteral("/deploy.s"), QByteArray());
    }
    void writeFile(const QString &relative, const QByteArray &content) const
    {
        QFile file(m_dir.filePath(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The started program's folder and arguments, once it wrote them.
    QStringList record(const QString &version) const
    {
        QFile file(m_dir.filePath(version + QStringLiteral("/record")));
        // No record yet gives an empty list. A polling test then tries again, and
        // nothingDeployed() takes it as proof that nothing was started.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList parts;
        // Splitting at NUL keeps empty arguments. For folder D with the arguments "a" and "", the
        // file holds D, NUL, a, NUL, NUL, which splits into D, "a", "", ""; dropping the last part
        // leaves the folder and both arguments.
        for (const QByteArray &part : file.readAll().split('\0'))
            parts << QString::fromUtf8(part);
        parts.removeLast(); // after the final NUL
        return parts;
    }

    struct Run
    {
        // Stays -1 when the launcher had to be killed after the timeout, and becomes -2 when it
        // crashed, so neither can pass for the expected 0.
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run run(const QStringList &arguments) const
    {
        QProcess launcher;
        launcher.setWorkingDirectory(m_dir.path());
        launcher.start(m_dir.filePath(QStringLiteral("Kestrane")), arguments);
        Run result;
        // The launcher waits for its child at most 3 s; a hang would fail here.
        if (!launcher.waitForFinished(20000)) {
            // The second wait reaps the killed process, so the QProcess is not destroyed while it
            // still runs. The result keeps its initial values.
            launcher.kill();
            launcher.waitForFinished();
            return result;
        }
        result.exitCode = launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -2;
        result.out = QString::fromUtf8(launcher.readAllStandardOutput());
        result.err = QString::fromUtf8(launcher.readAllStandardError());
        return result;
    }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

} // namespace

class TestKestrane : public QObject
{
    Q_OBJECT
private slots:
    void startsChosenVersionWithArguments();
    void choiceFromTheConfiguration();
    void nothingDeployed();
    void programCannotStart();
    void endsWhileProgramRuns();
};

void TestKestrane::startsChosenVersionWithArguments()
{
    LaunchRoot root;
    QVERIFY(root.isReady());
    root.addVersion(QStringLiteral("1.4.3.0"), true);
    root.addVersion(QStringLiteral("1.4.4.0"), true);
    // The highest number, but without deploy.s, so the launcher has to pass over it and take
    // 1.4.4.0.
    root.addVersion(QStringLiteral("1.5.0.0"), false);

    // A blank, an empty argument, an ampersand and quotes would be changed by a shell or by
    // joining the arguments into one string. They must reach the program unchanged and in order.
    const QStringList arguments {QStringLiteral("AppRestart:x"), QStringLiteral("two words"), QString(),
        QStringLiteral("webLauncher/?token=s3cret&classId=7"), QStringLiteral("\"q\"")};
    const auto run = root.run(arguments);
    QCOMPARE(run.exitCode, 0);
    QStringList expected {root.path() + QStringLiteral("/1.4.4.0")};
    expected << arguments;
    QTRY_COMPARE(root.record(QStringLiteral("1.4.4.0")), expected);
    // No configuration file: reported on standard output, the scan decides.
    QVERIFY(run.out.contains(
        QStringLiteral("open file error: ") + root.path() + QStringLiteral("/config/LaunchConfig.ini")));
    // The tail may carry a web-launch token: the launcher never writes it.
    QVERIFY(!run.out.contains(QStringLiteral("s3cret")) && !run.err.contains(QStringLiteral("s3cret")));

    // No arguments at all.
    QFile::remove(root.path() + QStringLiteral("/1.4.4.0/record"));
    // The record of the first run was removed just above, so a match below can only come from this
    // run.
    QCOMPARE(root.run({}).exitCode, 0);
    QTRY_COMPARE(root.record(QStringLiteral("1.4.4.0")), QStringList({root.path() + QStringLiteral("/1.4.4.0")}));
}

void TestKestrane::choiceFromTheConfiguration()
{
    LaunchRoot root;
    QVERIFY(root.isReady());
    root.addVersion(QStringLiteral("1.4.3.0"), true);
    root.addVersion(QStringLiteral("1.4.4.0"), true);

    // Uses CR LF line ends, a quoted list and an empty target. The newest version is black-listed,
    // which leaves 1.4.3.0.
    root.writeFile(QStringLiteral("config/LaunchConfig.ini"), "[General]\r\nblackList=\"1.4.4.0\"\r\ntarget=\r\n");
    auto run = root.run({QStringLiteral("UpgradeRestart")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!run.out.contains(QStringLiteral("open file error")));
    // Index 0 is the folder, so index 1 is the first argument. value() returns an empty string
    // while there is no record yet, which lets the polling go on.
    QTRY_COMPARE(root.record(QStringLiteral("1.4.3.0")).value(1), QStringLiteral("UpgradeRestart"));

    // Every deployed version black-listed: the highest starts, and the launcher says so.
    root.writeFile(QStringLiteral("config/LaunchConfig.ini"), "[General]\nblackList=\"1.4.3.0,1.4.4.0\"\ntarget=\n");
    run = root.run({QStringLiteral("AppRestart:5")});
    QVERIFY(run.err.contains(QStringLiteral("all versions black-listed")));
    QVERIFY(run.err.contains(QStringLiteral("1.4.4.0")));
    QTRY_COMPARE(root.record(QStringLiteral("1.4.4.0")).value(1), QStringLiteral("AppRestart:5"));
}

void TestKestrane::nothingDeployed()
{
    LaunchRoot root;
    QVERIFY(root.isReady());
    root.addVersion(QStringLiteral("1.4.4.0"), false);
    // The target names a folder without a deploy marker, and the scan finds no other candidate
    // either.
    root.writeFile(QStringLiteral("config/LaunchConfig.ini"), "[General]\ntarget=1.4.4.0\n");
    const auto run = root.run({QStringLiteral("AppRestart:x")});
    // The launcher ends with 0 even though it started nothing; the failure shows only in its
    // messages.
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(kCorrupt), qPrintable(run.err));
    QVERIFY(root.record(QStringLiteral("1.4.4.0")).isEmpty());
}

void TestKestrane::programCannotStart()
{
    LaunchRoot root;
    QVERIFY(root.isReady());
    // Marker but no program: the choice succeeds and only the start fails.
    root.addVersion(QStringLiteral("1.4.4.0"), true, false);
    const auto run = root.run({});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("ErrCode:2\n")), qPrintable(run.out)); // ENOENT
    QVERIFY2(run.err.contains(kCorrupt2), qPrintable(run.err));
}

void TestKestrane::endsWhileProgramRuns()
{
    LaunchRoot root;
    QVERIFY(root.isReady());
    root.addVersion(QStringLiteral("1.4.4.0"), true);
    // The presence of this file makes the script write its process id and then turn into sleep
    // through exec, which keeps the same id.
    root.writeFile(QStringLiteral("1.4.4.0/stay"), QByteArray());
    const auto run = root.run({QStringLiteral("AppRestart:x")});
    // The launcher has ended while its child still runs.
    QCOMPARE(run.exitCode, 0);
    QFile pidFile(root.path() + QStringLiteral("/1.4.4.0/pid"));
    // The script renames the finished file into place, so once it exists it holds the whole
    // number.
    QTRY_VERIFY(pidFile.exists());
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(pidFile.readAll().trimmed().toInt());
    QVERIFY(child > 0);
    // Signal 0 sends nothing and only tests that the process exists. The SIGTERM afterwards keeps
    // the sleep from outliving the test.
    QCOMPARE(::kill(child, 0), 0);
    ::kill(child, SIGTERM);
}

PELTO_QTEST_GUILESS_MAIN(TestKestrane)
#include "tst_kestrane.moc"
