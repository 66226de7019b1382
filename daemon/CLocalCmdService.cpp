#include "daemon/CLocalCmdService.h"

#include "core/LocalCmdFrame.h"
#include "core/LocalSocketDir.h"
#include "daemon/CLocalCmdHandler.h"
#include "daemon/IObserver.h"
#include "daemon/OwnInstall.h"

#include <QTimer>

namespace {

// The commands decide which files are zipped, renamed and deleted, so they are taken only from a
// server of our own user: another user could create the socket before the main program does.
bool isServerOfSameUser(QLocalSocket *socket)
{
    return LocalSocketDir::isPeerOfSameUser(socket->socketDescriptor());
}

} // namespace

CLocalCmdService::CLocalCmdService(CLocalCmdServiceOptions options, QObject *parent)
    : QThread(parent)
    , m_options(std::move(options))
    , m_serverName(m_options.serverName.isEmpty() ? defaultServerName() : m_options.serverName)
    , m_reconnectTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("CLocalCmdService"));
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, &CLocalCmdService::slot_connectToServer);
}

CLocalCmdService::~CLocalCmdService()
{
    if (m_socket) {
        m_socket->blockSignals(true);
        m_socket->abort();
    }
    quit();
    wait();
}

QString CLocalCmdService::defaultServerName()
{
    // The full path in the user's private socket folder, the one the pelto of this install root
    // listens on; a pelto of another root has a socket of its own.
    return LocalCmdFrame::serverPath(ownInstallRoot());
}

bool CLocalCmdService::start()
{
    slot_connectToServer();
    QThread::start(QThread::InheritPriority);
    return true;
}

void CLocalCmdService::run()
{
    qInfo("Local cmd service is running.");
    exec();
}

void CLocalCmdService::addObserver(IObserver *observer)
{
    m_observers.append(observer);
}

bool CLocalCmdService::isConnected() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

int CLocalCmdService::pendingReconnectMs() const
{
    return m_reconnectTimer->isActive() ? m_reconnectTimer->interval() : -1;
}

void CLocalCmdService::slot_connectToServer()
{
    if (!m_socket) {
        m_socket = new QLocalSocket(this);
        connect(m_socket, &QLocalSocket::readyRead, this, &CLocalCmdService::slot_readyRead);
        connect(m_socket, &QLocalSocket::disconnected, this, &CLocalCmdService::slot_disconnected);
        connect(m_socket, &QLocalSocket::connected, this, &CLocalCmdService::slot_connected);
        connect(m_socket, &QLocalSocket::errorOccurred, this, &CLocalCmdService::slot_error);
    }
    // A disconnection and an error may both ask for a new attempt; one is enough.
    if (m_socket->state() != QLocalSocket::UnconnectedState)
        return;
    m_reconnectTimer->stop();
    m_buffer.clear();
    m_socket->connectToServer(m_serverName, QIODevice::ReadWrite);
    qInfo("Connecting to server...");
}

void CLocalCmdService::slot_connected()
{
    const bool allowed = m_options.peerCheck ? m_options.peerCheck(m_socket) : isServerOfSameUser(m_socket);
    if (!allowed) {
        qWarning(
            "Local cmd server %s belongs to another user; refused, trying again later.", qUtf8Printable(m_serverName));
        // Without its signals, so that the disconnection does not reconnect at once.
        m_socket->blockSignals(true);
        m_socket->abort();
        m_socket->blockSignals(false);
        m_reconnectTimer->start(m_options.reconnectMs);
        return;
    }
    qInfo("Connect to server successfully.");
    for (IObserver *observer : qAsConst(m_observers))
        observer->onConnected();
}

void CLocalCmdService::slot_disconnected()
{
    qInfo("Server disconnected, do reconnect.");
    m_socket->abort();
    // Queued, so that the socket has finished its own disconnection first.
    QMetaObject::invokeMethod(this, &CLocalCmdService::slot_connectToServer, Qt::QueuedConnection);
}

void CLocalCmdService::slot_error(QLocalSocket::LocalSocketError socketError)
{
    Q_UNUSED(socketError)
    m_socket->abort();
    m_reconnectTimer->start(m_options.reconnectMs);
}

bool CLocalCmdService::onPacket(const QByteArray &frame)
{
    if (!isConnected())
        return false;
    CLocalCmdHandler handler;
    return handler.parsePacket(frame);
}

void CLocalCmdService::slot_readyRead()
{
    if (!m_socket || !isConnected() || m_socket->bytesAvailable() <= 0)
        return;
    const QByteArray data = m_socket->readAll();
    m_bytesReceived += data.size();
    m_buffer.append(data);
    handleBufferedFrames();
}

void CLocalCmdService::handleBufferedFrames()
{
    // A frame that has not fully arrived stays in the buffer until the rest comes.
    while (m_buffer.size() >= LocalCmdFrame::kLengthFieldSize) {
        const qint64 length = LocalCmdFrame::peekLength(m_buffer);
        if (length < 8 || length > kMaxFrameLength) {
            // The stream is out of step; nothing behind this point can be trusted.
            qWarning("Local cmd frame length %lld is out of range; %d pending bytes dropped.", length, m_buffer.size());
            m_buffer.clear();
            return;
        }
        const qint64 frameSize = length + LocalCmdFrame::kLengthFieldSize;
        if (m_buffer.size() < frameSize)
            return;
        const QByteArray frame = m_buffer.left(int(frameSize));
        m_buffer.remove(0, int(frameSize));
        if (!onPacket(frame)) {
            // The frames around it are whole, so only this one is lost.
            quint32 command = 0;
            LocalCmdFrame::decode(frame, &command, nullptr);
            qWarning("Local cmd frame with command %u and %lld payload bytes dropped.", command,
                frameSize - LocalCmdFrame::kHeaderSize);
        }
        if (!isConnected()) {
            m_buffer.clear();
            return;
        }
    }
}
