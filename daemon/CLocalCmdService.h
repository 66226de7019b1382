// The daemon's end of the local command channel: connects to the main program and reads its frames.
#pragma once

#include <QByteArray>
#include <QList>
#include <QLocalSocket>
#include <QString>
#include <QThread>

#include <functional>

class IObserver;
class QTimer;

struct CLocalCmdServiceOptions
{
    QString serverName; // empty: CLocalCmdService::defaultServerName()
    int reconnectMs = 5000; // next attempt after a connection error
    // Decides whether the server reached may give commands; null: a server of our own user only.
    std::function<bool(QLocalSocket *)> peerCheck;
};

// The object and its socket belong to the main thread: the socket's signals, the frame reader
// and the command handlers run there. The service's own thread only runs an empty event loop.
// Nothing is ever written to the socket.
class CLocalCmdService : public QThread
{
    Q_OBJECT

public:
    // Frames longer than this cannot come from the main program; such a length means the stream
    // is out of step.
    static constexpr qint64 kMaxFrameLength = 1024 * 1024;

    explicit CLocalCmdService(CLocalCmdServiceOptions options = CLocalCmdServiceOptions(), QObject *parent = nullptr);
    ~CLocalCmdService() override;

    // The name the main program of this install root listens under.
    static QString defaultServerName();

    // Makes the first connection attempt and starts the thread.
    bool start();
    // Observers are told in the order they were added; they are not owned.
    void addObserver(IObserver *observer);
    // Handles one whole frame; false when the socket is not connected or the frame is refused.
    bool onPacket(const QByteArray &frame);

    QString serverName() const { return m_serverName; }
    bool isConnected() const;
    // The delay of the reconnection now armed, or -1 when none is.
    int pendingReconnectMs() const;
    // Bytes taken from the socket so far.
    qint64 bytesReceived() const { return m_bytesReceived; }

public slots:
    void slot_readyRead();
    void slot_disconnected();
    void slot_connected();
    void slot_error(QLocalSocket::LocalSocketError socketError);
    void slot_connectToServer();

protected:
    void run() override;

private:
    void handleBufferedFrames();

    QLocalSocket *m_socket = nullptr;
    QList<IObserver *> m_observers;

    CLocalCmdServiceOptions m_options;
    QString m_serverName;
    QTimer *m_reconnectTimer = nullptr;
    QByteArray m_buffer; // bytes of a frame that has not fully arrived
    qint64 m_bytesReceived = 0;
};
