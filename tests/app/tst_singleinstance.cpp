#include "app/BaseApplication.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// Runs the real program from a temporary install root: one instance per user, and a web launch
// that makes the running instance give way.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void secondPlainStartExitsAtOnce();
    void webLaunchAsksTheFirstToQuit();
    void sameNameElsewhereIsAnotherProgram();

private:
    bool startFirst(QProcess &first);
    QTemporaryDir m_root;
    QString m_program;
    QString m_quitSocket;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QString versionDir = m_root.filePath(QStringLiteral("1.3.7.3"));
    QVERIFY(QDir().mkpath(versionDir));
    // A name of its own, so that no other pelto of this user (a developer's, another test run's)
    // counts as the previous instance.
    m_program = versionDir + QStringLiteral("/pelto-tst-%1").arg(QCoreApplication::applicationPid());
    QVERIFY(QFile::copy(QStringLiteral(PELTO_BINARY), m_program));
    QVERIFY(QFile::exists(m_program));
    m_quitSocket = BaseApplication::quitServerName(QFileInfo(m_root.path()).canonicalFilePath());
    QVERIFY(!m_quitSocket.isEmpty());
}

bool TestSingleInstance::startFirst(QProcess &first)
{
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(m_program, QStringList());
    if (!first.waitForStarted(5000))
        return false;
    // Up once its quit server listens.
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(m_quitSocket) && !deadline.hasExpired() && first.state() == QProcess::Running)
        QTest::qWait(50);
    return QFile::exists(m_quitSocket) && first.state() == QProcess::Running;
}

void TestSingleInstance::secondPlainStartExitsAtOnce()
{
    QProcess first;
    QVERIFY(startFirst(first));

    QProcess second;
    second.start(m_program, QStringList());
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 255);
    QVERIFY2(second.readAllStandardError().contains("already running"), "the start says why it ends");
    QCOMPARE(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(5000);
    QFile::remove(m_quitSocket);
}

void TestSingleInstance::webLaunchAsksTheFirstToQuit()
{
    QProcess first;
    QVERIFY(startFirst(first));

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(m_program, {QStringLiteral("pelto://webLauncher/token=abc&classId=77")});
    QVERIFY(second.waitForStarted(5000));
    // The first instance ends by itself with 774, which the program returns as -1.
    QVERIFY(first.waitForFinished(15000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 255);
    // The newcomer goes on running.
    QTest::qWait(300);
    QCOMPARE(second.state(), QProcess::Running);
    second.kill();
    second.waitForFinished(5000);
}

// A program of the same file name in another folder (another install root, another build) is not
// the previous instance: neither start ends the other.
void TestSingleInstance::sameNameElsewhereIsAnotherProgram()
{
    QProcess first;
    QVERIFY(startFirst(first));

    QTemporaryDir otherRoot;
    QVERIFY(otherRoot.isValid());
    const QString otherDir = otherRoot.filePath(QStringLiteral("1.3.7.3"));
    QVERIFY(QDir().mkpath(otherDir));
    const QString other = otherDir + QLatin1Char('/') + QFileInfo(m_program).fileName();
    QVERIFY(QFile::copy(QStringLiteral(PELTO_BINARY), other));
    const QString otherSocket = BaseApplication::quitServerName(QFileInfo(otherRoot.path()).canonicalFilePath());

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(other, QStringList());
    QVERIFY(second.waitForStarted(5000));
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(otherSocket) && !deadline.hasExpired() && second.state() == QProcess::Running)
        QTest::qWait(50);
    QVERIFY2(QFile::exists(otherSocket), "the second program starts up");
    QCOMPARE(second.state(), QProcess::Running);
    QCOMPARE(first.state(), QProcess::Running);

    for (QProcess *p : {&second, &first}) {
        p->kill();
        p->waitForFinished(5000);
    }
    QFile::remove(otherSocket);
    QFile::remove(m_quitSocket);
}

PELTO_QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
