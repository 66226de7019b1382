#include "platform/os/IProcessTable.h"
#include "platform/os/ProcessTable.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

namespace {

// An install root as a user's machine has one: <root>/<version>/ holding the program and its helper. The
// built programs are linked in (copied where the folders lie on different file systems), so the helper
// finds its program in its own folder.
class InstallRoot
{
public:
    explicit InstallRoot(const QString &programName)
        : m_dir(QStringLiteral(WARDENO_TEST_WORK_DIR "/root-XXXXXX"))
    {
        m_versionDir = m_dir.filePath(QStringLiteral("1.3.7.3"));
        m_ok = m_dir.isValid() && QDir().mkpath(m_versionDir)
            && place(QStringLiteral(WARDENO_CMDHOST_BINARY), programPath(programName))
            && place(QStringLiteral(WARDENO_BINARY), helperPath());
        m_program = programPath(programName);
    }

    bool isValid() const { return m_ok; }
    QString program() const { return m_program; }
    QString helperPath() const { return QFileInfo(m_versionDir + QStringLiteral("/Wardeno")).absoluteFilePath(); }
    QString programPath(const QString &name) const { return m_versionDir + QLatin1Char('/') + name; }

private:
    static bool place(const QString &from, const QString &to)
    {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
            || QFile::copy(from, to);
    }

    QTemporaryDir m_dir;
    QString m_versionDir;
    QString m_program;
    bool m_ok = false;
};

// Pids of the helper processes started from exactly this file.
QList<qint64> helpersAt(const QString &helperPath)
{
    QList<qint64> pids;
    const auto entries = platform::processTable().processes();
    for (const platform::ProcessEntry &entry : entries) {
        if (!entry.exePath.isEmpty()
            && QFileInfo(entry.exePath).canonicalFilePath() == QFileInfo(helperPath).canonicalFilePath())
            pids << entry.pid;
    }
    return pids;
}

// A host of the command server as the program of its root runs it. Its output goes to a file, which the
// helper it starts inherits and writes on after the host has ended.
class Host
{
public:
    explicit Host(const InstallRoot &root)
        : m_outputPath(root.programPath(QStringLiteral("output.log")))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The helper the host starts inherits these: its waits run a hundred times faster.
        env.insert(QStringLiteral("WARDENO_TEST_INTERVAL_DIVISOR"), QStringLiteral("100"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_outputPath);
        m_process.start(root.program(), {QStringLiteral("--install")});
    }
    ~Host() { end(); }

    QString output() const
    {
        QFile file(m_outputPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    bool end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000) && m_process.exitCode() == 0;
    }

private:
    QString m_outputPath;
    QProcess m_process;
};

} // namespace

class TestWardenoProcess : public QObject
{
    Q_OBJECT
private slots:
    void commandsArriveAndHelperQuitsAfterHost();
    void eachInstallRootHasItsOwnHelper();
};

void TestWardenoProcess::commandsArriveAndHelperQuitsAfterHost()
{
    // The host is the program the helper watches: it lies beside the helper, as pelto does.
    InstallRoot root(QStringLiteral("wardeno_cmdhost"));
    QVERIFY(root.isValid());
    const QString serverName = QStringLiteral("wardeno-process-%1").arg(QCoreApplication::applicationPid());

    QProcess host;
    host.start(root.program(), {serverName});
    QVERIFY(host.waitForStarted(5000));
    QVERIFY(host.waitForReadyRead(10000));
    const QByteArray listening = host.readLine().trimmed();
    QVERIFY2(listening.startsWith("listening /"), listening.constData());
    const QString socketPath = QString::fromUtf8(listening.mid(int(qstrlen("listening "))));

    QProcess wardeno;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WARDENO_TEST_SERVER_NAME"), socketPath);
    env.insert(QStringLiteral("WARDENO_TEST_INTERVAL_DIVISOR"), QStringLiteral("100"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    wardeno.setProcessEnvironment(env);
    wardeno.setProcessChannelMode(QProcess::MergedChannels);
    QString output;
    connect(&wardeno, &QProcess::readyRead, this,
        [&output, &wardeno] { output += QString::fromLocal8Bit(wardeno.readAll()); });
    wardeno.start(root.helperPath(), QStringList());
    QVERIFY(wardeno.waitForStarted(5000));

    QTRY_VERIFY_WITH_TIMEOUT(output.contains(QLatin1String("##add upload request to queue.##")), 10000);
    QVERIFY(output.contains(QLatin1String("Connect to server successfully.")));
    const int nameAt = output.indexOf(QLatin1String("##Set quillora process name: wardeno_cmdhost ##"));
    const int uploadAt = output.indexOf(QLatin1String("##new upload request arrived.##"));
    QVERIFY2(nameAt >= 0 && nameAt < uploadAt, qPrintable(output));
    QVERIFY(output.contains(QLatin1String("logSrc -> 12")));
    QCOMPARE(wardeno.state(), QProcess::Running);

    host.closeWriteChannel();
    QVERIFY(host.waitForFinished(10000));
    QCOMPARE(host.exitCode(), 0);

    // Two misses a (scaled) grace apart, then the helper ends by itself.
    QTRY_COMPARE_WITH_TIMEOUT(wardeno.state(), QProcess::NotRunning, 20000);
    QCOMPARE(wardeno.exitStatus(), QProcess::NormalExit);
    QCOMPARE(wardeno.exitCode(), 0);
    QVERIFY2(output.contains(QLatin1String("After 600 mseconds, quillora is not running, quit helper now.")),
        qPrintable(output));
    // The host's folder holds only the logs being written: the job posts nothing.
    QVERIFY2(!output.contains(QLatin1String("upload log files to server.")), qPrintable(output));
}

// Two install roots of one user, each with its program (named pelto, as the real one) and its helper: each
// program starts the helper of its own root although the other's runs, each helper talks to its own
// program only, and a helper ends with its own program while the other root's program still runs.
void TestWardenoProcess::eachInstallRootHasItsOwnHelper()
{
    InstallRoot rootA(QStringLiteral("pelto"));
    InstallRoot rootB(QStringLiteral("pelto"));
    QVERIFY(rootA.isValid() && rootB.isValid());

    auto hostA = std::make_unique<Host>(rootA);
    QTRY_VERIFY_WITH_TIMEOUT(hostA->output().contains(QLatin1String("helper connected")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(helpersAt(rootA.helperPath()).size(), 1, 5000);

    // With A's helper running, B still starts its own.
    Host hostB(rootB);
    QTRY_VERIFY_WITH_TIMEOUT(hostB.output().contains(QLatin1String("helper connected")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(helpersAt(rootB.helperPath()).size(), 1, 5000);
    const qint64 helperA = helpersAt(rootA.helperPath()).first();
    const qint64 helperB = helpersAt(rootB.helperPath()).first();
    QVERIFY(helperA != helperB);

    // Two sockets, one per root; each helper connected once, to its own program, and watches it.
    const auto socketOf = [](const QString &output) {
        const int at = output.indexOf(QLatin1String("listening "));
        return output.mid(at + 10, output.indexOf(QLatin1Char('\n'), at) - at - 10);
    };
    QVERIFY(socketOf(hostA->output()) != socketOf(hostB.output()));
    for (const Host *host : {hostA.get(), &hostB}) {
        QTRY_VERIFY_WITH_TIMEOUT(
            host->output().contains(QLatin1String("##Set quillora process name: pelto ##")), 10000);
        QCOMPARE(host->output().count(QLatin1String("Connect to server successfully.")), 1);
    }

    // A's program ends: its helper follows, B's helper stays with B's program.
    QVERIFY(hostA->end());
    QTRY_VERIFY_WITH_TIMEOUT(helpersAt(rootA.helperPath()).isEmpty(), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(hostA->output().contains(QLatin1String("quillora is not running, quit helper now.")),
        qPrintable(hostA->output()), 5000);
    QCOMPARE(helpersAt(rootB.helperPath()), QList<qint64> {helperB});
    QVERIFY(hostB.isRunning());
    QVERIFY(!hostB.output().contains(QLatin1String("quit helper now")));

    QVERIFY(hostB.end());
    QTRY_VERIFY_WITH_TIMEOUT(helpersAt(rootB.helperPath()).isEmpty(), 20000);
}

PELTO_QTEST_GUILESS_MAIN(TestWardenoProcess)
#include "tst_wardenoprocess.moc"
