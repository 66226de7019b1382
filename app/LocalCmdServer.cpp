/*
 * Listens on a local socket, holds one peer at a time and writes framed commands to it, while a
 * timer checks whether the helper executable runs and starts it if not. start() opens the server
 * and starts the thread, whose run() makes the first check; each check then arms m_helperTimer for
 * the next. An accepted peer is sent the process name at once. An upload request waits in
 * m_uploadPending, retried by m_uploadTimer, until a peer is connected.
 */
#include "app/LocalCmdServer.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/LocalSocketDir.h"
#include "core/LogMgr.h"
#include "core/Paths.h"
#include "net/ApiHost.h"
#include "platform/os/ExecutableName.h"
#include "platform/os/ProcessTable.h"
#include "session/AppContext.h"
#include "session/GlobalCurrentUser.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {

const QString kProcessNameKey = QStringLiteral("quilloraName");
// What Qt may buffer from the helper before we read it, and what one read takes.
constexpr qint64 kReadChunk = 16 * 1024;

// Commands carry log locations and the user id: only a process of the same user may read them.
bool isPeerOfSameUser(QLocalSocket *socket)
{
    return LocalSocketDir::isPeerOfSameUser(socket->socketDescriptor());
}

} // namespace

// m_options is declared before m_serverName and m_helperPath, so it is already filled when their
// initialisers read it. Keep that order in the class; the options parameter itself has been moved
// from.
LocalCmdServer::LocalCmdServer(LocalCmdServerOptions options)
    : m_options(std::move(options))
    , m_serverName(
          m_options.serverName.isEmpty() ? defaultServerPath() : LocalSocketDir::socketPath(m_options.serverName))
    , m_helperPath(m_options.helperPath.isEmpty() ? defaultHelperPath() : m_options.helperPath)
    , m_helperTimer(new QTimer(this))
    , m_uploadTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("LocalCmdServer"));
    // Single shot, because each check chooses the delay of the next one and a sent upload command
    // needs no further try.
    m_helperTimer->setSingleShot(true);
    m_uploadTimer->setSingleShot(true);
    connect(m_helperTimer, &QTimer::timeout, this, &LocalCmdServer::slot_checkHelperProcessExist);
    connect(m_uploadTimer, &QTimer::timeout, this, &LocalCmdServer::slot_checkUploadLogEvent);
}

LocalCmdServer::~LocalCmdServer()
{
    // A QThread must not be destroyed while it runs: quit() ends the event loop of run(), and
    // wait() lets the thread finish.
    quit();
    wait();
}

QString LocalCmdServer::helperExecutableName()
{
    return platform::executableName(
        isStudentRole() ? QStringLiteral("Wardeno") : QStringLiteral("pelto_teacherHelper"));
}

QString LocalCmdServer::defaultHelperPath()
{
    return joinPath(applicationDir(), helperExecutableName());
}

QString LocalCmdServer::defaultServerPath()
{
    return LocalCmdFrame::serverPath(installRootDir());
}

QList<qint64> LocalCmdServer::helperPids() const
{
    // The helper of this install is the very file this program starts. A helper of another install
    // root (another version, a develop build) serves its own program on its own socket.
    const QString helper = QFileInfo(m_helperPath).absoluteFilePath();
    // Resolves symbolic links, so a helper started through a link still matches. It is empty when
    // the file does not exist; without the check below, two missing files would count as the same
    // one.
    const QString canonicalHelper = QFileInfo(m_helperPath).canonicalFilePath();
    QList<qint64> pids;
    const QList<platform::ProcessEntry> entries = processTable().processes();
    for (const platform::ProcessEntry &entry : entries) {
        if (entry.exePath.isEmpty())
            continue;
        const QFileInfo exe(entry.exePath);
        if (exe.absoluteFilePath() == helper
            || (!canonicalHelper.isEmpty() && exe.canonicalFilePath() == canonicalHelper))
            pids << entry.pid;
    }
    return pids;
}

platform::IProcessTable &LocalCmdServer::processTable() const
{
    return m_options.processTable ? *m_options.processTable : platform::processTable();
}

void LocalCmdServer::start()
{
    if (m_server)
        return;
    m_server = new QLocalServer(this);
    // The newest instance takes the name over, also from one still shutting down.
    LocalSocketDir::listen(m_server, m_serverName, "LocalCmdServer");
    // Connecting after listen() loses no peer, as newConnection is raised from the event loop and
    // not inside listen().
    connect(m_server, &QLocalServer::newConnection, this, &LocalCmdServer::slot_newConnection);
    QThread::start(QThread::InheritPriority);
}

void LocalCmdServer::run()
{
    // A direct call, so the first process scan and helper start happen on this thread; the later
    // checks come from the timer, on the object's own thread.
    slot_checkHelperProcessExist();
    exec();
}

bool LocalCmdServer::isListening() const
{
    return m_server && m_server->isListening();
}

bool LocalCmdServer::hasConnectedClient() const
{
    return m_client && m_client->state() == QLocalSocket::ConnectedState;
}

int LocalCmdServer::nextHelperCheckMs() const
{
    // The whole delay the timer was armed with, not the time left: 30000 stays 30000 until it
    // fires.
    return m_helperTimer->isActive() ? m_helperTimer->interval() : -1;
}

bool LocalCmdServer::isHelperRunning() const
{
    return !helperPids().isEmpty();
}

void LocalCmdServer::slot_checkHelperProcessExist()
{
    // The result of the start is not needed here: if it failed, the next check, by default after
    // 10000 ms instead of 30000, finds no helper and tries again.
    int delayMs = m_options.checkWhenRunningMs;
    if (!isHelperRunning()) {
        processTable().startDetached(m_helperPath, QStringList());
        delayMs = m_options.checkAfterStartMs;
    }
    armHelperCheck(delayMs);
}

void LocalCmdServer::armHelperCheck(int delayMs)
{
    // The first check runs on the server's own thread; the timer belongs to the GUI thread.
    if (QThread::currentThread() != thread()) {
        // A QTimer may only be started from the thread it lives in. delayMs is captured by value,
        // since this function returns before the queued call runs.
        QMetaObject::invokeMethod(
            this, [this, delayMs] { m_helperTimer->start(delayMs); }, Qt::QueuedConnection);
        return;
    }
    m_helperTimer->start(delayMs);
}

void LocalCmdServer::slot_newConnection()
{
    // Several peers may be waiting by the time the slot runs. Each one accepted replaces the one
    // before, so the last stays held.
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            return;
        // A peerCheck from the options takes the place of the same-user check, it does not add to
        // it. A refused peer leaves the held connection untouched.
        const bool allowed = m_options.peerCheck ? m_options.peerCheck(socket) : isPeerOfSameUser(socket);
        if (!allowed) {
            qWarning("LocalCmdServer: refused a connection from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_client)
            qWarning("LocalCmdServer: a new helper connection replaces the held one");
        dropClient();
        m_client = socket;
        m_discardedBytes = 0;
        m_client->setReadBufferSize(kReadChunk);
        connect(m_client, &QLocalSocket::disconnected, this, &LocalCmdServer::slot_clientDisConnected);
        connect(m_client, &QLocalSocket::readyRead, this, &LocalCmdServer::discardIncoming);
        sendProcessNameCommand();
        // Bytes that came in before readyRead was connected may raise no further signal, so they
        // are read here once.
        discardIncoming();
    }
}

void LocalCmdServer::dropClient(bool abort)
{
    if (!m_client)
        return;
    QLocalSocket *old = m_client;
    // Cleared and disconnected before the socket is closed, because closing can emit disconnected
    // and lead back into this method. deleteLater() is used because the call may come from a
    // signal of this very socket.
    m_client = nullptr;
    disconnect(old, nullptr, this, nullptr);
    if (abort)
        old->abort();
    else
        old->close();
    old->deleteLater();
}

void LocalCmdServer::discardIncoming()
{
    if (!m_client)
        return;
    char chunk[kReadChunk];
    qint64 got = 0;
    while ((got = m_client->read(chunk, sizeof chunk)) > 0) {
        // Warns once per connection: the count is 0 only until the first bytes are dropped, and
        // slot_newConnection() resets it.
        if (m_discardedBytes == 0)
            qWarning("LocalCmdServer: the helper sends data, which is read and dropped");
        m_discardedBytes += got;
    }
}

void LocalCmdServer::slot_clientDisConnected()
{
    // Only the held socket counts; a signal from any other must not drop the current helper.
    if (sender() == m_client)
        dropClient(false);
}

void LocalCmdServer::requestLogUpload()
{
    if (m_uploadPending)
        return;
    // Set before the try, which clears it again when a helper is already connected.
    m_uploadPending = true;
    slot_checkUploadLogEvent();
}

void LocalCmdServer::slot_checkUploadLogEvent()
{
    if (hasConnectedClient()) {
        sendUploadLogCommand();
        m_uploadPending = false;
        return;
    }
    // There is no limit on the tries: the request stays pending until a helper connects.
    m_uploadTimer->start(m_options.uploadRetryMs);
}

// Returns 0 once the frame is written, and 1 when no helper is connected or the write fails;
// sendUploadLogCommand() does the same.
int LocalCmdServer::sendProcessNameCommand()
{
    if (!hasConnectedClient())
        return 1;
    StringMap map;
    map.insert(kProcessNameKey, QCoreApplication::applicationName());
    return writeFrame(LocalCmdFrame::kSetProcessName, LocalCmdFrame::encodeStringMap(map));
}

int LocalCmdServer::sendUploadLogCommand()
{
    if (!hasConnectedClient())
        return 1;
    reopenLogsForUpload();
    return writeFrame(LocalCmdFrame::kUploadLog, LocalCmdFrame::encodeStringMap(uploadLogParams()));
}

// The caller must have checked that a client is held, as m_client is used here without a test.
int LocalCmdServer::writeFrame(quint32 command, const QByteArray &payload)
{
    const QByteArray frame = LocalCmdFrame::encode(command, payload);
    const char *data = frame.constData();
    qint64 remaining = frame.size();
    while (remaining > 0) {
        const qint64 written = m_client->write(data, remaining);
        if (written < 0)
            return 1;
        // write() may take only part of the data: if 60 of 100 bytes are taken, data moves on by
        // 60 and 40 remain for the next turn.
        data += written;
        remaining -= written;
    }
    m_client->flush();
    return 0;
}

// Returns true only once the process is gone; false means that no helper was found, that it could
// not be told to end, or that it outlived ms. The calling thread is blocked meanwhile.
bool LocalCmdServer::killHelperProcess(int ms)
{
    platform::IProcessTable &table = processTable();
    const QList<qint64> pids = helperPids();
    if (pids.isEmpty())
        return false;
    const qint64 pid = pids.first();
    if (!table.terminate(pid))
        return false;
    QDeadlineTimer deadline(ms);
    while (table.isRunning(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

void LocalCmdServer::reopenLogsForUpload()
{
    // A reopened log starts at offset 0; while a class runs its lines must stay on the server's
    // clock, or the class's action and event times would jump by the offset.
    const bool keepOffsets = AppContext::instance()->isInClass();
    // Both offsets must be read before openLogFiles(), as the reopened logs no longer hold them.
    const qint64 actionOffset = ActionLog::instance()->timeOffset();
    const qint64 eventOffset = DottingLog::instance()->timeOffset();
    LogMgr::instance()->openLogFiles();
    if (keepOffsets) {
        ActionLog::instance()->setTimeOffset(actionOffset);
        DottingLog::instance()->setTimeOffset(eventOffset);
    }
}

StringMap LocalCmdServer::uploadLogParams()
{
    // Gathered anew for each command and after the logs are reopened, so the three file names are
    // those LogMgr gives at that moment.
    StringMap map;
    map.insert(QStringLiteral("appVersion"), appVersion());
    map.insert(QStringLiteral("baseUrl"), getUrl(QStringLiteral("/PTV1/Public/pcLogUpload"), true));
    map.insert(QStringLiteral("curLogFileName"), LogMgr::instance()->mainLogFileName());
    map.insert(QStringLiteral("curActionLogFileName"), LogMgr::instance()->actionLogFileName());
    map.insert(QStringLiteral("curDottingLogFileName"), LogMgr::instance()->eventLogFileName());
    map.insert(QStringLiteral("logDirPath"), logDir());
    map.insert(QStringLiteral("possibleId"), ConfigFile::possibleId());
    map.insert(QStringLiteral("logSrc"), roleCode());
    map.insert(QStringLiteral("uId"), GlobalCurrentUser::uid());
    return map;
}
