// An MQTT 5 client written byte by byte, for what the program's own client never does: announce a Receive
// Maximum of its choice, put properties on a publish or a will, stop reading its socket while it goes on writing
// or read it at a bounded pace, and speak over a websockets listener.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpSocket>

#include <functional>

namespace pelto::test {

// Runs on the test's thread and reads only inside its own calls (never from the event loop), so a client that
// stopped reading leaves everything the broker sends it in the broker. Each call that waits for an answer
// gives up after 10 s.
class Mqtt5RawClient
{
public:
    // Property identifiers of a PUBLISH (MQTT 5, 2.2.2.2).
    enum PropertyId : quint8
    {
        kPayloadFormatIndicator = 0x01,
        kMessageExpiryInterval = 0x02,
        kContentType = 0x03,
        kResponseTopic = 0x08,
        kCorrelationData = 0x09,
        kTopicAlias = 0x23,
        kUserProperty = 0x26,
    };

    struct Message
    {
        QString topic;
        QByteArray payload;
        int qos = 0;
        QByteArray properties; // as encoded
    };

    explicit Mqtt5RawClient(const QString &clientId);
    ~Mqtt5RawClient();
    Mqtt5RawClient(const Mqtt5RawClient &) = delete;
    Mqtt5RawClient &operator=(const Mqtt5RawClient &) = delete;

    struct Will
    {
        QString topic;
        QByteArray payload;
        int qos = 0;
        QByteArray properties; // encoded as for a publish
    };
    // Set before connecting: the will the CONNECT carries.
    void setWill(const Will &will) { m_will = will; }
    // Set before connecting: speak MQTT inside websocket frames (the port is a websockets listener's).
    void useWebSocket() { m_webSocket = true; }

    // CONNECT with a clean start, no keep-alive and the given Receive Maximum (1-65535), and its CONNACK:
    // the reason code (0 accepted), -1 when none came.
    int connectTo(quint16 port, const QString &userName, const QString &password, int receiveMaximum);
    // The steps of connectTo(): the connection (and a websocket's opening handshake), false when it failed; the
    // CONNECT, sent without waiting; its CONNACK's reason code, -1 when none came.
    bool open(quint16 port);
    bool sendConnect(const QString &userName, const QString &password, int receiveMaximum);
    int connAck();
    // Ends the connection without a DISCONNECT, as a program that dies or loses its line.
    void abort() { m_socket.abort(); }
    // Sends a DISCONNECT (normal, the will discarded) and closes the connection.
    void disconnect();
    // SUBSCRIBE and its SUBACK: the reason code (the QoS granted, or 0x80 and up), -1 when none came.
    int subscribe(const QString &topic, int qos);
    // Sends a PUBLISH with these encoded properties (see the helpers below) and waits until the socket took
    // it; false when the connection is gone. A QoS 1 publish's answer is read by pubAckReason().
    bool publish(const QString &topic, const QByteArray &payload, int qos, const QByteArray &properties = {});
    // The reason code of the PUBACK of the last QoS 1 publish (0 taken), -1 when none came.
    int pubAckReason();
    // From now on nothing is read: what the broker sends piles up in the broker once the socket's buffers
    // are full.
    void stopReading();
    // A reader on a slow line: takes at most this many bytes from the socket (what has arrived), acknowledging
    // the messages among them; the count taken. The socket holds little beyond what the client took.
    qint64 readAtMost(qint64 bytes);
    // Reads until the broker closes the connection: the reason code of its DISCONNECT, 0 for a close without
    // one, -1 when the connection is still open after 10 s.
    int waitForClose();
    // Reads (acknowledging what arrives) until done() holds; false when the connection closed or 10 s passed.
    bool waitFor(const std::function<bool()> &done) { return readUntil(done); }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QList<Message> messages() const { return m_messages; }
    void clearMessages() { m_messages.clear(); }
    QString errorString() const { return m_error; }

    // One user property; several appended together make a list.
    static QByteArray userProperty(const QByteArray &key, const QByteArray &value);
    // User properties of about this many bytes in all.
    static QByteArray userProperties(int bytes);
    static QByteArray stringProperty(PropertyId id, const QByteArray &value);
    static QByteArray byteProperty(PropertyId id, quint8 value);
    static QByteArray twoByteProperty(PropertyId id, quint16 value);
    static QByteArray fourByteProperty(PropertyId id, quint32 value);

private:
    void sendPacket(quint8 header, const QByteArray &body);
    bool flush();
    // Reads and handles packets until done() holds, the connection closes or time runs out.
    bool readUntil(const std::function<bool()> &done);
    // Moves what arrived (at most `limit` bytes, -1 all) into m_buffer, unwrapped from websocket frames.
    qint64 takeArrived(qint64 limit = -1);
    void handlePacket(quint8 header, const QByteArray &body);

    QTcpSocket m_socket;
    QString m_clientId;
    QString m_error;
    QByteArray m_buffer;
    Will m_will;
    bool m_webSocket = false;
    QByteArray m_frames; // websocket bytes not yet unwrapped
    quint16 m_lastPacketId = 0;
    quint16 m_lastPublishId = 0;
    int m_connAck = -1;
    int m_disconnectReason = -1;
    QHash<quint16, int> m_subAcks;
    QHash<quint16, int> m_pubAcks;
    QList<Message> m_messages;
};

} // namespace pelto::test
