/*
 * Runs one long scenario in which each stage feeds the next. The packaging script's printed fields
 * supply the file path, digest and size; the server's first output line supplies the port for the
 * download address; the finished signal supplies the path that is deployed. The deployed program
 * is then looked up by its path in /proc, which ties the test to Linux. Since a failed check
 * returns from the function at once, later stages can rely on the results of earlier ones.
 */
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "upgrade/InstallRoot.h"
#include "upgrade/InstallerDeployer.h"
#include "upgrade/InstallerDownloadMgr.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Multiline mode lets ^ and $ match at each line of the output, so the key must begin a line: for
// "md5", a line "md5: ab12" yields "ab12". The first match wins, and a key that is not there
// yields an empty string. The key goes into the pattern unescaped, so it must be free of regular
// expression characters.
QString outputValue(const QString &output, const QString &key)
{
    const QRegularExpression line(QStringLiteral("^%1: (.*)$").arg(key), QRegularExpression::MultilineOption);
    return line.match(output).captured(1).trimmed();
}

bool writePem(const QString &path, const QByteArray &pem)
{
    QFile file(path);
    // Comparing with the full size rejects a short write as well as an error. The file is closed
    // when it goes out of scope, before the server is told its path.
    return file.open(QIODevice::WriteOnly) && file.write(pem) == pem.size();
}

// Ids of running processes whose program is the given file.
QList<qint64> processesOf(const QString &program)
{
    QList<qint64> found;
    // The exe links in /proc hold resolved paths, so a program path that runs through a symbolic
    // link would not match without this step.
    const QString wanted = QFileInfo(program).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Only numeric entries are processes; names such as "self" fail the conversion and are
        // skipped.
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == wanted)
            found << pid;
    }
    return found;
}

} // namespace

// A package made from this build by the packaging script, with a newer version, goes from the local
// API server through the resumable download and the deployment into an install root; the launcher
// then starts it.
class TestUpgradePackage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void downloadDeployAndLaunch();

private:
    // Holds the script's output, the certificate files, the install root and the launcher's home.
    // Declared before the server process, so it is destroyed after it.
    QTemporaryDir m_dir;
    // A member rather than a local, so that cleanupTestCase can still stop the server when a
    // failed check leaves the test early.
    QProcess m_apiServer;
};

void TestUpgradePackage::initTestCase()
{
    pelto::test::trustTestCa();
}

void TestUpgradePackage::cleanupTestCase()
{
    if (m_apiServer.state() != QProcess::NotRunning) {
        m_apiServer.kill();
        m_apiServer.waitForFinished(10000);
    }
}

void TestUpgradePackage::downloadDeployAndLaunch()
{
    const QString builtin = QStringLiteral(PELTO_APP_VERSION);
    const QString version = QStringLiteral("%1.0.0.0").arg(builtin.section(QLatin1Char('.'), 0, 0).toInt() + 1);
    QVERIFY(isNewerVersion(version, builtin));

    // The package, as a release would make it.
    QProcess script;
    script.start(QStringLiteral("bash"),
        {QStringLiteral(PACKAGE_SCRIPT), QStringLiteral(BUILD_DIR), m_dir.filePath(QStringLiteral("out")), version});
    QVERIFY(script.waitForFinished(120000));
    const QString output = QString::fromUtf8(script.readAllStandardOutput());
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
    const QString package = outputValue(output, QStringLiteral("package"));
    const QString md5 = outputValue(output, QStringLiteral("md5"));
    QCOMPARE(outputValue(output, QStringLiteral("version")), version);
    QCOMPARE(QFileInfo(package).size(), outputValue(output, QStringLiteral("size")).toLongLong());
    // An MD5 digest is 32 hex digits; an output without the md5 line would give length 0 here.
    QCOMPARE(md5.size(), 32);

    // The local API server serves it over https.
    const QString cert = m_dir.filePath(QStringLiteral("server.pem"));
    const QString key = m_dir.filePath(QStringLiteral("server.key"));
    QVERIFY(writePem(cert, pelto::test::serverCertificate().toPem()));
    QVERIFY(writePem(key, pelto::test::serverKey().toPem()));
    // Port 0 leaves the choice of a free port to the system, so the real one has to be read back
    // from the server's output.
    m_apiServer.start(QStringLiteral(PELTO_APISERVER_PATH),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert"), cert, QStringLiteral("--key"), key,
            QStringLiteral("--package"), package});
    // The wait also ends when the server exits, so a failed start shows up in the check below
    // instead of using up the 30 seconds.
    QVERIFY(QTest::qWaitFor(
        [&] { return m_apiServer.canReadLine() || m_apiServer.state() == QProcess::NotRunning; }, 30000));
    const QString listening = QString::fromUtf8(m_apiServer.readLine()).trimmed();
    QVERIFY2(listening.startsWith(QStringLiteral("listening 127.0.0.1:")), qPrintable(listening));
    const QString url = QStringLiteral("https://127.0.0.1:%1/packages/%2")
                            .arg(listening.section(QLatin1Char(':'), 1), QFileInfo(package).fileName());

    // Download, stopped after the first data and resumed.
    InstallerDownloadMgr *download = InstallerDownloadMgr::instance();
    // The spies are attached before the task starts, so no early signal is missed.
    QSignalSpy percent(download, &InstallerDownloadMgr::signal_onDownloadProcessPercent);
    QSignalSpy done(download, &InstallerDownloadMgr::signal_newVersionDownloaded);
    QSignalSpy failed(download, &InstallerDownloadMgr::signal_onDownloadFalied);
    // Stopped right after the first data arrived, before the reply can end.
    bool stopped = false;
    connect(download, &InstallerDownloadMgr::signal_onDownloadProcessPercent, this, [&] {
        // The flag limits the stop to the first progress signal; without it the resumed run would
        // be stopped as well.
        if (!stopped)
            download->stopDownload();
        stopped = true;
    });
    QVERIFY(download->setTask(url, version, md5.toUpper()));
    QVERIFY(download->start());
    QVERIFY(QTest::qWaitFor([&] { return stopped || !failed.isEmpty(); }, 30000));
    QVERIFY(failed.isEmpty());
    QVERIFY(!download->isDownloading());
    // Stopping must keep the task, because the second start() is given no address, version or
    // digest again.
    QVERIFY(download->hasTask());
    QVERIFY(download->start());
    QVERIFY(QTest::qWaitFor([&] { return !done.isEmpty() || !failed.isEmpty(); }, 60000));
    QVERIFY(failed.isEmpty());
    QCOMPARE(done.first().at(0).toString(), version);
    const QString downloaded = done.first().at(1).toString();
    // Equal sizes show that the resumed part neither repeats nor skips bytes at the join.
    QCOMPARE(QFileInfo(downloaded).size(), QFileInfo(package).size());

    // Deployment into a temporary install root that runs the built-in version.
    const QString root = m_dir.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/config")));
    QVERIFY(QDir().mkpath(root + QLatin1Char('/') + builtin));
    QVERIFY(QFile::copy(QStringLiteral(KESTRANE_BINARY), root + QStringLiteral("/Kestrane")));
    // The install root is derived from the version folder inside it, not from the root path
    // itself.
    InstallerDeployer deployer(InstallRoot::forProgramDir(root + QLatin1Char('/') + builtin), builtin);
    QSignalSpy reports(&deployer, &InstallerDeployer::signal_taskFinish);
    deployer.deploy(version, downloaded, false);
    // Checked without running the event loop, so deploy() has to report before it returns.
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().at(1).toBool(), true);
    const QString folder = root + QLatin1Char('/') + version;
    const QString program = folder + QStringLiteral("/pelto");
    QVERIFY(QFileInfo(program).isExecutable());
    QVERIFY(QFileInfo(folder + QStringLiteral("/language/languagesdoc.xml")).isFile());
    const QFileInfo marker(folder + QStringLiteral("/deploy.s"));
    QVERIFY(marker.isFile());
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    // No file may be newer than the marker, which fits a marker written last. The walk includes
    // the marker itself, hence <= and not <.
    while (files.hasNext()) {
        const QFileInfo info(files.next());
        QVERIFY2(info.lastModified() <= marker.lastModified(), qPrintable(info.filePath()));
    }

    // The launcher chooses the new version and starts its program.
    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the home directory into the temporary folder and picks a platform plugin that needs
    // no display.
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    launcher.setProcessEnvironment(env);
    launcher.start(root + QStringLiteral("/Kestrane"), QStringList());
    QList<qint64> started;
    // The result is only stored here, so that the processes found are killed before the check can
    // leave the function.
    const bool seen = QTest::qWaitFor(
        [&] {
            started = processesOf(program);
            return !started.isEmpty();
        },
        20000);
    launcher.waitForFinished(10000);
    for (const qint64 pid : qAsConst(started))
        ::kill(pid_t(pid), SIGKILL);
    // The program may have started its helper already.
    for (const qint64 pid : processesOf(folder + QStringLiteral("/Wardeno")))
        ::kill(pid_t(pid), SIGKILL);
    // Asserted last: a failure any earlier would skip the kills above and leave programs running
    // from the temporary folder.
    QVERIFY(seen);
}

// The moc file is included below because the Q_OBJECT class is declared in this source file, not
// in a header.
PELTO_QTEST_GUILESS_MAIN(TestUpgradePackage)
#include "tst_upgradepackage.moc"
