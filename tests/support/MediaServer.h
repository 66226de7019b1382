// A private media server (the video room server) for the live media tests and benchmarks, in a
// network namespace of the test's own: the server and every peer use one non-loopback-flagged
// address, which ICE needs, and nothing leaves the machine.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class QJsonObject;

namespace pelto::test {

class MediaServer
{
public:
    // The address the server and the peers share, and the interface it sits on.
    static constexpr const char *kAddress = "127.0.0.2";
    static constexpr const char *kInterface = "peltomedia0";

    // Moves this process (and the processes it starts later) into a new network namespace with
    // loopback up and kAddress on a private link. Needs root; false with the reason otherwise.
    static bool enterPrivateNetwork(QString *why);

    explicit MediaServer(int sessionTimeoutSeconds = 5);
    ~MediaServer();
    MediaServer(const MediaServer &) = delete;
    MediaServer &operator=(const MediaServer &) = delete;

    bool start();
    void stop(); // a kill, as a crash would do
    bool isRunning() const;
    QString url() const; // the HTTP API, "http://127.0.0.2:<port>/janus"
    QString error() const { return m_error; }
    QString log();
    qint64 processId() const { return m_process.processId(); }

    // The key that lets a class's server create rooms (an API server's PELTO_MEDIA_ROOM_KEY).
    QString roomKey() const { return m_roomKey; }
    // Creates the class room with its pin; false with error() set.
    bool createRoom(quint64 room, const QString &pin);

private:
    bool request(const QByteArray &path, const QByteArray &body, QJsonObject *answer);

    const int m_sessionTimeout;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_roomKey;
    QString m_error;
    QString m_log;
};

} // namespace pelto::test
