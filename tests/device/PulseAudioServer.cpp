/*
 * Runs a pulseaudio daemon as a child process that keeps its files in a temporary folder, and
 * points the test process at it through PULSE_SERVER. Constructing the object only remembers the
 * variable's old value; start() launches the daemon, waits for its socket and then sets the
 * variable. Destruction stops the daemon and puts the old value back. Call start() before the code
 * under test opens a sound connection, since the variable is process-wide.
 */
#include "tests/device/PulseAudioServer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace pelto::test {

PulseAudioServer::PulseAudioServer(bool tone)
    : m_tone(tone)
    , m_oldServer(qgetenv("PULSE_SERVER"))
{ }

PulseAudioServer::~PulseAudioServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so each state is restored as it was.
    if (m_oldServer.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", m_oldServer);
}

QString PulseAudioServer::start()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (daemon.isEmpty())
        return QStringLiteral("pulseaudio is not installed");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
    // The child must not pick up another server's address or the session bus from the test's own
    // environment.
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // No default script: only the modules named here. Anonymous access, so no cookie is needed.
    QStringList arguments {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
        QStringLiteral("--log-level=error"), QStringLiteral("-L"),
        QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket), QStringLiteral("-L"),
        QStringLiteral("module-null-sink sink_name=pelto_speaker")};
    if (m_tone)
        arguments << QStringLiteral("-L") << QStringLiteral("module-sine sink=pelto_speaker frequency=%1").arg(kToneHz);
    m_process.start(daemon, arguments);
    if (!m_process.waitForStarted(5000))
        return QStringLiteral("pulseaudio did not start: %1").arg(m_process.errorString());
    // It serves once its socket exists.
    const QDeadlineTimer deadline(10000);
    // The wait ends on the socket, on the daemon's exit or after 10 seconds; the check below tells
    // success from the other two.
    while (!QFileInfo::exists(socket) && m_process.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(20);
    if (!QFileInfo::exists(socket))
        return QStringLiteral("pulseaudio made no socket (exit code %1)").arg(m_process.exitCode());
    qputenv("PULSE_SERVER", QByteArray("unix:") + socket.toLocal8Bit());
    return QString();
}

} // namespace pelto::test
