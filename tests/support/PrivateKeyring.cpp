/*
 * Runs dbus-daemon and gnome-keyring-daemon as child processes and switches this process to the
 * new bus. start brings the bus up first, because the keyring daemon is given its address, and
 * then waits for the keyring's file. stop kills both and restores the old address. A start that
 * fails midway leaves what it began in place until stop or the destructor, which calls it.
 */
#include "tests/support/PrivateKeyring.h"

#include <QFile>
#include <QStandardPaths>
#include <QtTest>

namespace pelto::test {

namespace {

// Looks in PATH, then in /usr/bin; the result is empty when neither has the program.
QString findProgram(const QString &name)
{
    const QString inPath = QStandardPaths::findExecutable(name);
    return inPath.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")}) : inPath;
}

} // namespace

PrivateKeyring::~PrivateKeyring()
{
    stop();
}

bool PrivateKeyring::available()
{
    return !findProgram(QStringLiteral("dbus-daemon")).isEmpty()
        && !findProgram(QStringLiteral("gnome-keyring-daemon")).isEmpty();
}

bool PrivateKeyring::start(QString *error)
{
    m_bus.setProgram(findProgram(QStringLiteral("dbus-daemon")));
    // Without --nofork the daemon would leave the process that m_bus controls, and stop could not
    // kill it. The address goes to descriptor 1, standard output, where it is read below.
    m_bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    m_bus.start();
    // The wait also ends when the daemon exits, so an early death does not cost the full 10
    // seconds.
    if (!m_bus.waitForStarted(5000)
        || !QTest::qWaitFor([this] { return m_bus.canReadLine() || m_bus.state() != QProcess::Running; }, 10000)) {
        *error = QStringLiteral("dbus-daemon did not start: %1").arg(m_bus.errorString());
        return false;
    }
    const QByteArray address = m_bus.readLine().trimmed();
    if (address.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    // Whether the variable was set is kept apart from its value, so that stop can unset it again
    // instead of leaving it empty.
    m_hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    m_previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    m_started = true;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    m_keyring.setProcessEnvironment(env);
    m_keyring.setProgram(findProgram(QStringLiteral("gnome-keyring-daemon")));
    m_keyring.setArguments(
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    m_keyring.start();
    if (!m_keyring.waitForStarted(5000)) {
        *error = QStringLiteral("gnome-keyring-daemon did not start: %1").arg(m_keyring.errorString());
        return false;
    }
    // The unlock password comes on standard input; with an empty one no login keyring is made.
    m_keyring.write("pelto-test");
    // The daemon reads the password up to the end of its input; QProcess closes the channel after
    // the pending bytes are written.
    m_keyring.closeWriteChannel();
    // Ready once the login keyring is written; a client asking earlier would make the bus start a
    // second, locked daemon.
    const QString keyringFile = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/keyrings/login.keyring");
    if (!QTest::qWaitFor([&] { return QFile::exists(keyringFile); }, 10000)) {
        *error = QStringLiteral("gnome-keyring-daemon made no %1").arg(keyringFile);
        return false;
    }
    return true;
}

void PrivateKeyring::stop()
{
    // The keyring daemon is stopped before the bus it is connected to.
    for (QProcess *process : {&m_keyring, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    if (m_started) {
        if (m_hadAddress)
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        m_started = false;
    }
}

} // namespace pelto::test
