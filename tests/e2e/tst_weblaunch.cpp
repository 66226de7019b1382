// A lesson opened from the web: the program started with the web page's launch argument signs in with the
// session kept from an earlier sign-in, or waits on its login window for the user's own sign-in, has the
// launch token checked and lands in that lesson's class window, against the local API server and a private
// broker.
#include "core/ConfigFile.h"
#include "login/LoginInfo.h"
#include "tests/e2e/ClassMembers.h"
#include "tests/support/TestMain.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QtTest>

#include <csignal>

namespace {

using namespace e2e;

const QString kWebClassId = QStringLiteral("50131");
constexpr int kEnterMs = 60000;

// The process ids below pid, read from /proc.
QList<qint64> descendantsOf(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 child = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold spaces and brackets, so read after the last ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), child);
    }
    QList<qint64> found;
    QList<qint64> queue {pid};
    while (!queue.isEmpty()) {
        const QList<qint64> next = children.values(queue.takeFirst());
        found << next;
        queue << next;
    }
    return found;
}

QList<qint64> stillRunning(const QList<qint64> &pids)
{
    QList<qint64> running;
    for (qint64 pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A zombie has ended; only its parent has not read its status yet.
        if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
            running << pid;
    }
    return running;
}

} // namespace

class TestWebLaunch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void webLaunchEntersTheClass_data();
    void webLaunchEntersTheClass();

private:
    // Signs Mia in over HTTP, as the program's login window does; the session cookie, or empty.
    QByteArray signInMia();

    ClassServers m_servers;
    QTemporaryDir m_homes;
    QString m_apiServer;
    QString m_serverData;
};

void TestWebLaunch::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    QVERIFY(m_homes.isValid());
    // PELTO_E2E_KEEP=1 keeps the program's logs for a person to look at.
    if (qEnvironmentVariableIsSet("PELTO_E2E_KEEP")) {
        m_homes.setAutoRemove(false);
        qInfo().noquote() << "the program's files stay in" << m_homes.path();
    }
    const QString failed = m_servers.start(kWebClassId);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // The servers' addresses, as the class's members are told them.
    QSettings driverConfig(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"), QSettings::IniFormat);
    m_apiServer = driverConfig.value(QStringLiteral("api_server")).toString();
    const QString caPath = driverConfig.value(QStringLiteral("ca_certificates")).toString();
    QVERIFY(!m_apiServer.isEmpty() && QFile::exists(caPath));
    // The API server keeps its data (the lessons' web launch tokens among it) beside the CA it was given.
    m_serverData = QFileInfo(caPath).dir().filePath(QStringLiteral("server"));

    // The program, unlike the members, goes to the lesson only through its launch argument.
    QFile::remove(QStringLiteral(PELTO_WEBLAUNCH_HOST_DIR "/dev_config.ini"));
    QSettings dev(QStringLiteral(PELTO_WEBLAUNCH_HOST_DIR "/dev_config.ini"), QSettings::IniFormat);
    for (const char *key : {"api_server", "mqtt", "ca_certificates"})
        dev.setValue(QLatin1String(key), driverConfig.value(QLatin1String(key)));
    dev.sync();
    QCOMPARE(dev.status(), QSettings::NoError);
    pelto::test::trustTestCa();
}

void TestWebLaunch::cleanupTestCase()
{
    m_servers.stop();
    QFile::remove(QStringLiteral(PELTO_WEBLAUNCH_HOST_DIR "/dev_config.ini"));
}

QByteArray TestWebLaunch::signInMia()
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(m_apiServer + QStringLiteral("/PTV1/PcStudents/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), QStringLiteral("15500000001"));
    form.addQueryItem(QStringLiteral("password"),
        QString::fromLatin1(QCryptographicHash::hash("pelto-mia-1", QCryptographicHash::Md5).toHex()));
    QNetworkReply *reply = manager.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !done.wait(kAnswerMs))
        return {};
    const QByteArray body = reply->readAll();
    QByteArray session;
    const auto cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    for (const QNetworkCookie &cookie : cookies) {
        if (cookie.name() == "PHPSESSID")
            session = cookie.value();
    }
    if (session.isEmpty())
        qWarning().noquote() << "sign-in answered" << reply->error() << body;
    reply->deleteLater();
    return session;
}

void TestWebLaunch::webLaunchEntersTheClass_data()
{
    // A kept session, or none: the program shows its login window and the user signs in there.
    QTest::addColumn<bool>("keptSession");
    QTest::newRow("signed in on the kept session") << true;
    QTest::newRow("signed in by the user") << false;
}

void TestWebLaunch::webLaunchEntersTheClass()
{
    QFETCH(bool, keptSession);
    const QString home = m_homes.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    QProcessEnvironment env = homeEnvironment(home);
    const QString installRoot = QFileInfo(QStringLiteral(PELTO_WEBLAUNCH_HOST_DIR "/..")).canonicalFilePath();
    {
        QSettings store(
            home + QStringLiteral("/config/pelto/") + ConfigFile::scopeName(installRoot) + QStringLiteral(".ini"),
            QSettings::IniFormat);
        if (keptSession) {
            // An earlier sign-in of this install: its record and its live session in the user settings.
            const QByteArray session = signInMia();
            QVERIFY(!session.isEmpty());
            LoginInfo info;
            info.username = QStringLiteral("15500000001");
            store.setValue(ConfigKeys::kGroupUser + QLatin1Char('/') + ConfigKeys::kLoginRecord, loginInfoToJson(info));
            store.setValue(
                ConfigKeys::kGroupSessId + QLatin1Char('/') + ConfigKeys::kPhpSessId, QString::fromLatin1(session));
        } else {
            // A new program, nothing remembered: the user types her number and password into the login
            // window, once, and leaves the first device check with its ×.
            env.insert(QStringLiteral("PELTO_WEBLAUNCH_SIGN_IN"), QStringLiteral("15500000001 pelto-mia-1"));
        }
        if (keptSession) {
            // The devices an earlier device check chose (the stand-in engine's).
            store.setValue(QStringLiteral("device/first_use"), QStringLiteral("1"));
            store.setValue(
                QStringLiteral("device/device_speaker"), QStringLiteral("synthetic-speaker-0,Synthetic Speaker"));
            store.setValue(QStringLiteral("device/device_microphone"),
                QStringLiteral("synthetic-microphone-0,Synthetic Microphone"));
            store.setValue(
                QStringLiteral("device/device_camera"), QStringLiteral("synthetic-camera-0,Synthetic Camera"));
        }
        store.sync();
        QCOMPARE(store.status(), QSettings::NoError);
    }

    // The lesson's token, as the web page hands it to the program.
    QFile tokens(m_serverData + QStringLiteral("/web-launch-tokens"));
    QVERIFY2(tokens.open(QIODevice::ReadOnly), qPrintable(tokens.fileName()));
    QString token;
    for (const QByteArray &line : tokens.readAll().split('\n')) {
        if (line.startsWith(kWebClassId.toLatin1() + ' '))
            token = QString::fromLatin1(line.mid(kWebClassId.size() + 1)).trimmed();
    }
    QVERIFY(!token.isEmpty());

    QProcess program;
    if (!env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setStandardErrorFile(home + QStringLiteral("/stderr.log"));
    program.start(QStringLiteral(PELTO_WEBLAUNCH_HOST_DIR "/weblaunch_host"),
        {QStringLiteral("pelto://webLauncher/token=%1&classId=%2").arg(token, kWebClassId)});
    QVERIFY(program.waitForStarted(5000));

    QByteArray said;
    QDeadlineTimer deadline(kEnterMs);
    while (!said.contains("messaging signed in\n") && program.state() == QProcess::Running && !deadline.hasExpired()) {
        program.waitForReadyRead(200);
        said += program.readAllStandardOutput();
    }
    // What the program logged last, for a failed step.
    const auto logTail = [&home] {
        QString text;
        QDirIterator it(home, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile log(it.next());
            if (log.fileName().contains(QLatin1String("/log2/")) && log.open(QIODevice::ReadOnly))
                text += log.fileName() + QLatin1Char('\n') + QString::fromUtf8(log.readAll().right(8000));
        }
        return text;
    };
    // A new program enters the class only after its first device check, as a signed-in one does.
    const QByteArray expected
        = keptSession ? QByteArray() : QByteArrayLiteral("typing the sign-in\ndevice check closed\n");
    // In the class, and its broker took the session the sign-in got.
    QVERIFY2(said == expected + "class window " + kWebClassId.toLatin1() + "\nmessaging signed in\n",
        qPrintable(QString::fromUtf8(said) + logTail()));

    // Ended as a desktop session ends it: nothing the program started stays behind.
    const QList<qint64> started = descendantsOf(program.processId());
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(kAnswerMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(stillRunning(started), QList<qint64> {}, kAnswerMs);
}

PELTO_QTEST_GUILESS_MAIN(TestWebLaunch)
#include "tst_weblaunch.moc"
