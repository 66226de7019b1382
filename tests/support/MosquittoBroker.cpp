#include "tests/support/MosquittoBroker.h"

#include "tools/brokerplugin/BrokerBindings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace pelto::test {

namespace {

const int kStartTimeoutMs = 10000;
const int kPortAttempts = 5;

QString findProgram(const QString &name, const QString &fallbackDir)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(name, {fallbackDir});
}

// A loopback port that nothing listens on right now; the broker may still lose it to a racer,
// which start() handles by trying again.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

MosquittoBroker::MosquittoBroker()
    : m_dir(QDir::tempPath() + QStringLiteral("/pelto-mosquitto-XXXXXX"))
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

MosquittoBroker::~MosquittoBroker()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString MosquittoBroker::binaryPath()
{
    return findProgram(QStringLiteral("mosquitto"), QStringLiteral("/usr/sbin"));
}

void MosquittoBroker::enableTls(const QString &certFile, const QString &keyFile)
{
    m_certFile = certFile;
    m_keyFile = keyFile;
}

void MosquittoBroker::addUser(const QString &userName, const QString &password)
{
    m_users.append({userName, password});
}

QString MosquittoBroker::pluginPath()
{
    return QStringLiteral(PELTO_BROKER_PLUGIN_PATH);
}

void MosquittoBroker::useAccessFiles(const QString &passwordFile, const QString &aclFile, const QString &bindingFile)
{
    m_passwordFile = QFileInfo(passwordFile).absoluteFilePath();
    m_aclFile = QFileInfo(aclFile).absoluteFilePath();
    m_bindingFile = QFileInfo(bindingFile).absoluteFilePath();
}

bool MosquittoBroker::reload()
{
    const qint64 pid = processId();
    return pid > 0 && ::kill(pid_t(pid), SIGHUP) == 0;
}

qint64 MosquittoBroker::processId() const
{
    return isRunning() ? m_process.processId() : 0;
}

QString MosquittoBroker::uri() const
{
    return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port);
}

QString MosquittoBroker::tlsUri(const QString &host) const
{
    return QStringLiteral("ssl://%1:%2").arg(host).arg(m_tlsPort);
}

bool MosquittoBroker::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString MosquittoBroker::log()
{
    // Read from the pipe here too: a test that keeps its event loop from running (a busy window) would otherwise
    // leave the broker blocked on a full pipe.
    while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(0)) { }
    if (m_process.isOpen())
        m_log += QString::fromLocal8Bit(m_process.readAll());
    return m_log;
}

bool MosquittoBroker::start()
{
    m_error.clear();
    if (isRunning())
        return true;
    if (binaryPath().isEmpty()) {
        m_error = QStringLiteral("mosquitto is not installed");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a folder for the broker's files");
        return false;
    }
    if (!QFileInfo::exists(pluginPath())) {
        m_error = QStringLiteral("the broker plugin %1 is not built").arg(pluginPath());
        return false;
    }
    if (!m_users.isEmpty() && !m_portsChosen && !writeUserBindings())
        return false;
    if (m_aclFile.isEmpty() && !writeOpenAcl())
        return false;
    for (const QString &path : {m_passwordFile, m_aclFile, m_bindingFile}) {
        QFile file(path);
        if (!path.isEmpty() && !file.exists() && !file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot create %1").arg(path);
            return false;
        }
    }

    if (m_portsChosen)
        return writeConfig() && launch();

    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        m_port = freeLoopbackPort();
        m_tlsPort = m_certFile.isEmpty() ? 0 : freeLoopbackPort();
        m_wsPort = m_webSockets ? freeLoopbackPort() : 0;
        if (m_port == 0 || (!m_certFile.isEmpty() && (m_tlsPort == 0 || m_tlsPort == m_port)))
            continue;
        if (m_webSockets && (m_wsPort == 0 || m_wsPort == m_port || m_wsPort == m_tlsPort))
            continue;
        if (!writeConfig())
            return false;
        if (launch()) {
            m_portsChosen = true;
            return true;
        }
        if (!m_error.contains(QLatin1String("in use")))
            return false;
    }
    return false;
}

void MosquittoBroker::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    log();
}

bool MosquittoBroker::writeConfig()
{
    QFile file(m_dir.filePath(QStringLiteral("mosquitto.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    QTextStream out(&file);
    // Started as root, mosquitto changes to the user "mosquitto" before it reads certificates
    // and password files, and that user cannot read this private folder. The broker is a
    // throw-away loopback process of the test, so it keeps the test's own user instead of
    // making the folder (and its private key) readable by others.
    if (::geteuid() == 0)
        out << "user root\n";
    out << "per_listener_settings false\n";
    const bool anonymous = m_users.isEmpty() && m_passwordFile.isEmpty();
    out << "allow_anonymous " << (anonymous ? "true" : "false") << "\n";
    out << "plugin " << pluginPath() << "\n";
    if (anonymous)
        out << "plugin_opt_unchecked_unbound true\n";
    else
        out << "plugin_opt_bindings " << m_bindingFile << "\n";
    // The plugin lets users in by their bindings and leaves the topics to the ACL file; without one of
    // the test's, every client reaches every topic.
    out << "acl_file " << (m_aclFile.isEmpty() ? m_dir.filePath(QStringLiteral("open-acl")) : m_aclFile) << "\n";
    out << "message_size_limit " << m_messageSizeLimit << "\n";
    // The payload limit leaves an MQTT 5 packet's properties out; the packet's own bound holds the largest
    // message with its topic and headers (and the broker closes a connection that sends more).
    if (m_messageSizeLimit > 0)
        out << "max_packet_size " << m_messageSizeLimit + kPacketHeadroom << "\n";
    out << "persistence false\n";
    // The default limit drops messages of a QoS 1 burst. No limit at all (0) would make the broker close
    // a client whose QoS 1 message was refused, so a high one; the bytes a client may have queued are
    // bounded instead, as on a deployment's broker.
    out << "max_queued_messages 100000\n";
    out << "max_queued_bytes " << kMaxQueuedBytes << "\n";
    // An MQTT 5 client says how many messages it takes unacknowledged (up to 65,535), and those are not
    // queued: the bytes in flight to one client are bounded too, whatever it announced.
    out << "max_inflight_bytes " << kMaxInflightBytes << "\n";
    out << "log_dest stderr\n";
    out << "log_type all\n";
    // Small classroom messages go out at once instead of waiting to be coalesced.
    out << "set_tcp_nodelay true\n";
    // A client id names a user's session: with user files nobody can take over another user's by
    // naming it. A listener's own option, so it follows each listener line (before any, it would
    // open a default listener on every address).
    const char *const clientIds = m_passwordFile.isEmpty() ? "" : "use_username_as_clientid true\n";
    out << "listener " << m_port << " 127.0.0.1\n" << clientIds;
    if (!m_certFile.isEmpty()) {
        out << "listener " << m_tlsPort << " 127.0.0.1\n" << clientIds;
        out << "certfile " << QFileInfo(m_certFile).absoluteFilePath() << "\n";
        out << "keyfile " << QFileInfo(m_keyFile).absoluteFilePath() << "\n";
    }
    if (m_webSockets)
        out << "listener " << m_wsPort << " 127.0.0.1\nprotocol websockets\n" << clientIds;
    out.flush();
    return file.error() == QFileDevice::NoError;
}

bool MosquittoBroker::writeOpenAcl()
{
    // A pattern holds for every client, with a user name or without.
    const QByteArray lines = "pattern readwrite #\n";
    QFile file(m_dir.filePath(QStringLiteral("open-acl")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(lines) != lines.size()) {
        m_error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    return true;
}

bool MosquittoBroker::writeUserBindings()
{
    m_bindingFile = m_dir.filePath(QStringLiteral("bindings"));
    QByteArray lines;
    for (const auto &user : qAsConst(m_users)) {
        lines += BrokerBindings::line(
                     user.first, user.first.section(QLatin1Char('_'), -1), {BrokerBindings::sessionHash(user.second)})
            + '\n';
    }
    QFile file(m_bindingFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(lines) != lines.size()) {
        m_error = QStringLiteral("cannot write %1").arg(m_bindingFile);
        return false;
    }
    return true;
}

bool MosquittoBroker::launch()
{
    m_logMark = log().size();
    m_process.start(binaryPath(), {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("mosquitto did not start: %1").arg(m_process.errorString());
        return false;
    }
    if (waitUntilAccepting())
        return true;
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    const QString output = log();
    m_error = QStringLiteral("mosquitto is not accepting on port %1: %2").arg(m_port).arg(output.right(2000));
    return false;
}

bool MosquittoBroker::waitUntilAccepting()
{
    // The broker announces "running" once its listeners are open; a connect confirms it.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        if (log().indexOf(QLatin1String(" running"), m_logMark) >= 0) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            const bool accepted = socket.waitForConnected(2000);
            socket.abort();
            if (accepted)
                return true;
        }
        m_process.waitForReadyRead(100);
    }
    return false;
}

} // namespace pelto::test
