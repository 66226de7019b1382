/*
 * Runs a Janus server as a child process on an address inside a network namespace, and talks to
 * its HTTP API to open video rooms. enterPrivateNetwork() comes first, since start() probes for a
 * port on the address it sets up and hands address and interface to the configuration script.
 * start() then launches the server and polls until it answers; createRoom() needs that running
 * server and the room key the script printed. A failed start() or createRoom() leaves its reason
 * in m_error.
 */
#include "tests/support/MediaServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <sched.h>
#include <unistd.h>

namespace pelto::test {

namespace {

// Waits up to ten seconds for the program. On success output is its trimmed standard output, on
// failure its standard error, which is empty when the program could not be started at all.
bool run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (output != nullptr)
            *output = QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    if (output != nullptr)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace

// unshare() moves only the calling thread; threads and processes it starts later inherit the
// namespace, so call this before other threads open sockets. When a later ip step fails, the
// thread has already moved and stays there.
bool MediaServer::enterPrivateNetwork(QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("a private network needs root");
        return false;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        *why = QStringLiteral("unshare(CLONE_NEWNET) failed: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const QString ip
        = QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // "peltomedia0p" has 12 characters; Linux takes interface names of at most 15.
    const QString peer = QStringLiteral("%1p").arg(QLatin1String(kInterface));
    // Order matters: the veth pair must exist before it gets its address, and the link has no
    // carrier until both ends are up.
    const QList<QStringList> steps {
        {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
        {QStringLiteral("link"), QStringLiteral("add"), QLatin1String(kInterface), QStringLiteral("type"),
            QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peer},
        {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("%1/32").arg(QLatin1String(kAddress)),
            QStringLiteral("dev"), QLatin1String(kInterface)},
        {QStringLiteral("link"), QStringLiteral("set"), QLatin1String(kInterface), QStringLiteral("up")},
        {QStringLiteral("link"), QStringLiteral("set"), peer, QStringLiteral("up")},
    };
    for (const QStringList &step : steps) {
        QString output;
        if (ip.isEmpty() || !run(ip, step, &output)) {
            *why = QStringLiteral("ip %1: %2").arg(step.join(QLatin1Char(' ')), output);
            return false;
        }
    }
    return true;
}

MediaServer::MediaServer(int sessionTimeoutSeconds)
    : m_sessionTimeout(sessionTimeoutSeconds)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

MediaServer::~MediaServer()
{
    stop();
}

bool MediaServer::start()
{
    m_error.clear();
    if (isRunning())
        return true;
    const QString janus = QStandardPaths::findExecutable(QStringLiteral("janus"));
    if (janus.isEmpty()) {
        m_error = QStringLiteral("the media server (Debian package janus) is not installed");
        return false;
    }
    // A restart after stop() skips this and keeps port, configuration and room key, so a url()
    // handed out earlier still holds.
    if (m_port == 0) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress(QLatin1String(kAddress)), 0)) {
            m_error = QStringLiteral("no free port on %1").arg(QLatin1String(kAddress));
            return false;
        }
        // serverPort() is 0 once the socket is closed, so it is read first; the socket must then
        // give up the port before the server can bind it.
        m_port = probe.serverPort();
        probe.close();
        // Receives the room key the script prints or, when the script fails, its error output.
        QString key;
        if (!run(QStringLiteral(PELTO_SOURCE_DIR "/scripts/janus-config.sh"),
                {m_dir.path(), QLatin1String(kAddress), QString::number(m_port), QLatin1String(kInterface),
                    QString::number(m_sessionTimeout)},
                &key)) {
            m_error = QStringLiteral("janus-config.sh: %1").arg(key);
            return false;
        }
        m_roomKey = key;
    }
    m_process.start(janus,
        {QStringLiteral("-F"), m_dir.path(), QStringLiteral("-C"), m_dir.path() + QStringLiteral("/janus.jcfg")});
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    // Ready once its HTTP API answers; it dies at once on a bad configuration.
    QElapsedTimer waited;
    waited.start();
    // The limit is tested between rounds: one begun at 9.9 seconds may spend 5 more in request(),
    // so start() can take about 15.
    while (waited.elapsed() < 10000) {
        QJsonObject answer;
        if (request("/info", QByteArray(), &answer))
            return true;
        if (!isRunning()) {
            m_error = QStringLiteral("the media server stopped: %1").arg(log().right(2000));
            return false;
        }
        // Runs the event loop while waiting, which lets m_process notice that the server has
        // exited.
        QTest::qWait(50);
    }
    m_error = QStringLiteral("the media server did not answer");
    return false;
}

void MediaServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
    // Moves the last output of the killed process into m_log, which keeps the text of earlier runs
    // too.
    log();
}

bool MediaServer::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString MediaServer::url() const
{
    return QStringLiteral("http://%1:%2/janus").arg(QLatin1String(kAddress)).arg(m_port);
}

QString MediaServer::log()
{
    if (m_process.isOpen())
        m_log += QString::fromLocal8Bit(m_process.readAll());
    return m_log;
}

// Sends a GET when body is empty, else a POST, and waits in a local event loop, so the caller's
// timers and slots may run meanwhile. True means only that HTTP succeeded: Janus reports its own
// errors in the body. On failure answer keeps its old content.
bool MediaServer::request(const QByteArray &path, const QByteArray &body, QJsonObject *answer)
{
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(url() + QString::fromLatin1(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = body.isEmpty() ? network.get(request) : network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    if (ok)
        *answer = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return ok;
}

bool MediaServer::createRoom(quint64 room, const QString &pin)
{
    QJsonObject answer;
    // Reads the id from the latest reply: {"data":{"id":1234}} gives 1234, and an error reply,
    // which has no data, gives 0.
    const auto idOf = [&answer] {
        return answer.value(QLatin1String("data")).toObject().value(QLatin1String("id")).toVariant().toULongLong();
    };
    if (!request(QByteArray(), R"({"janus":"create","transaction":"s"})", &answer) || idOf() == 0) {
        m_error = QStringLiteral("no session on the media server");
        return false;
    }
    // Copied now, because the attach reply overwrites answer.
    const quint64 session = idOf();
    if (!request("/" + QByteArray::number(session),
            R"({"janus":"attach","plugin":"janus.plugin.videoroom","transaction":"a"})", &answer)
        || idOf() == 0) {
        m_error = QStringLiteral("no video room plugin on the media server");
        return false;
    }
    const quint64 handle = idOf();
    // JSON numbers are doubles here, so a room number is exact only up to 2^53.
    const QJsonObject body {{QStringLiteral("request"), QStringLiteral("create")},
        {QStringLiteral("room"), double(room)}, {QStringLiteral("admin_key"), m_roomKey}, {QStringLiteral("pin"), pin},
        {QStringLiteral("publishers"), 16}, {QStringLiteral("videocodec"), QStringLiteral("vp8")},
        {QStringLiteral("audiocodec"), QStringLiteral("opus")}};
    const QJsonObject message {{QStringLiteral("janus"), QStringLiteral("message")},
        {QStringLiteral("transaction"), QStringLiteral("c")}, {QStringLiteral("body"), body}};
    const bool sent = request("/" + QByteArray::number(session) + "/" + QByteArray::number(handle),
        QJsonDocument(message).toJson(QJsonDocument::Compact), &answer);
    // Taken out before the destroy request below overwrites answer. When the create request
    // failed, answer is still the attach reply, hence the test of sent as well.
    const QJsonObject data
        = answer.value(QLatin1String("plugindata")).toObject().value(QLatin1String("data")).toObject();
    request("/" + QByteArray::number(session), R"({"janus":"destroy","transaction":"d"})", &answer);
    if (!sent || data.value(QLatin1String("videoroom")).toString() != QLatin1String("created")) {
        m_error = QStringLiteral("room not created: %1").arg(data.value(QLatin1String("error")).toString());
        return false;
    }
    return true;
}

} // namespace pelto::test
