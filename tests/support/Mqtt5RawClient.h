// An MQTT 5 client written byte by byte, for what the program's own client never does: announce a Receive
// Maximum of its choice, put properties on a publish, and stop reading its socket while it goes on writing.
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
    };

    explicit Mqtt5RawClient(const QString &clientId);
    ~Mqtt5RawClient();
    Mqtt5RawClient(const Mqtt5RawClient &) = delete;
    Mqtt5RawClient &operator=(const Mqtt5RawClient &) = delete;

    // CONNECT with a clean start, no keep-alive and the given Receive Maximum (1-65535), and its CONNACK:
    // the reason code (0 accepted), -1 when none came.
    int connectTo(quint16 port, const QString &userName, const QString &password, int receiveMaximum);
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
    // Reads until the broker closes the connection: the reason code of its DISCONNECT, 0 for a close without
    // one, -1 when the connection is still open after 10 s.
    int waitForClose();
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QList<Message> messages() const { return m_messages; }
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
    void handlePacket(quint8 header, const QByteArray &body);

    QTcpSocket m_socket;
    QString m_clientId;
    QString m_error;
    QByteArray m_buffer;
    quint16 m_lastPacketId = 0;
    quint16 m_lastPublishId = 0;
    int m_connAck = -1;
    int m_disconnectReason = -1;
    QHash<quint16, int> m_subAcks;
    QHash<quint16, int> m_pubAcks;
    QList<Message> m_messages;
};

} // namespace pelto::test
