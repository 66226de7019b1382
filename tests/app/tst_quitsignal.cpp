#include "app/BaseApplication.h"
#include "core/LocalCmdFrame.h"
#include "core/LocalSocketDir.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Sockets in the private folder, which only the program under test uses.
QStringList socketsIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::System | QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            found << path;
    }
    return found;
}

QStringList filesUnder(const QString &root, const QString &pattern)
{
    QStringList found;
    QDirIterator it(root, {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// Runs the real program from a temporary install root and ends it the way a desktop session or a
// terminal does: it must shut down as if its last window closed.
class TestQuitSignal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void signalQuitsCleanly_data();
    void signalQuitsCleanly();

private:
    QTemporaryDir m_root;
    QString m_program;
    QString m_socketDir;
};

void TestQuitSignal::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QString versionDir = m_root.filePath(QStringLiteral("1.3.7.3"));
    QVERIFY(QDir().mkpath(versionDir));
    // A name of its own, so that no other pelto of this user counts as the previous instance.
    m_program = versionDir + QStringLiteral("/pelto-sig-%1").arg(QCoreApplication::applicationPid());
    QVERIFY(QFile::copy(QStringLiteral(PELTO_BINARY), m_program));
    m_socketDir = LocalSocketDir::path();
    QVERIFY(!m_socketDir.isEmpty());
}

void TestQuitSignal::signalQuitsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestQuitSignal::signalQuitsCleanly()
{
    QFETCH(int, signalNumber);
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    for (const QString &old : filesUnder(home, QStringLiteral("*.log")))
        QFile::remove(old);
    QVERIFY(socketsIn(m_socketDir).isEmpty());

    // The modes of the logs must not depend on the umask the program inherits.
    const mode_t savedUmask = ::umask(0);
    QProcess pelto;
    pelto.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pelto.start(m_program, QStringList());
    ::umask(savedUmask);
    QVERIFY(pelto.waitForStarted(5000));

    // Up once both its servers listen.
    const QString root = QFileInfo(m_root.path()).canonicalFilePath();
    const QString quitSocket = BaseApplication::quitServerName(root);
    QVERIFY(quitSocket.startsWith(m_socketDir + QLatin1Char('/')));
    QTRY_VERIFY_WITH_TIMEOUT((QFile::exists(quitSocket) && QFile::exists(LocalCmdFrame::serverPath(root)))
            || pelto.state() != QProcess::Running,
        20000);
    QCOMPARE(pelto.state(), QProcess::Running);

    QCOMPARE(::kill(pid_t(pelto.processId()), signalNumber), 0);
    QVERIFY(pelto.waitForFinished(20000));
    QCOMPARE(pelto.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pelto.exitCode(), 0);
    QCOMPARE(socketsIn(m_socketDir), QStringList());

    const QStringList actionLogs = filesUnder(home, QStringLiteral("*.action.log"));
    QCOMPARE(actionLogs.size(), 1);
    QFile actions(actionLogs.first());
    QVERIFY(actions.open(QIODevice::ReadOnly));
    const QByteArray text = actions.readAll();
    QVERIFY2(text.contains(",app_close,{code:0}"), text.constData());

    // The logs are the user's alone.
    const QString logFolder = QFileInfo(actionLogs.first()).path();
    QCOMPARE(QFileInfo(logFolder).fileName(), QStringLiteral("log2"));
    QCOMPARE(modeOf(logFolder), mode_t(0700));
    const QStringList logs = filesUnder(logFolder, QStringLiteral("*"));
    QVERIFY(logs.size() >= 3); // main, action and event log
    for (const QString &log : logs)
        QVERIFY2(modeOf(log) == 0600, qPrintable(QStringLiteral("%1: %2").arg(log).arg(modeOf(log), 0, 8)));
}

PELTO_QTEST_GUILESS_MAIN(TestQuitSignal)
#include "tst_quitsignal.moc"
