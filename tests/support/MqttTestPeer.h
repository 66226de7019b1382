// A plain MQTT 3.1.1 client for tests, written apart from the program's transport: another class
// member or an observer, straight on the broker.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpSocket>

#include <functional>

namespace pelto::test {

// Runs on the test's thread. The connect, subscribe and QoS 1 publish calls block until the
// broker answers (at most 10 s); arrivals are read while the event loop runs (QTRY_*, QSignalSpy)
// or while one of those calls waits. messages() never consumes, so QTRY_* may poll it.
class MqttTestPeer : public QObject
{
    Q_OBJECT

public:
    struct Message
    {
        QString topic;
        QByteArray payload;
        int qos = 0;
        bool retained = false;
    };

    explicit MqttTestPeer(const QString &clientId, QObject *parent = nullptr);
    ~MqttTestPeer() override;

    // "tcp://host:port"; clean session, no keep-alive; with a user name, that user and password.
    bool connectTo(const QString &uri, const QString &userName = QString(), const QString &password = QString());
    // QoS 2 by default, so every arrival keeps the QoS it was published with.
    bool subscribe(const QString &topic, int qos = 2);
    bool publish(const QString &topic, const QByteArray &payload, int qos = 1);
    // Sends DISCONNECT, so the broker drops any will, and closes the socket.
    void disconnectFrom();

    QList<Message> messages() const { return m_messages; }
    QList<Message> messagesOn(const QString &topic) const;
    void clear() { m_messages.clear(); }
    // The broker closed the connection without being asked to.
    bool connectionLost() const { return m_lost; }
    QString errorString() const { return m_error; }

private:
    void onReadyRead();
    void handlePacket(quint8 header, const QByteArray &body);
    void sendPacket(quint8 header, const QByteArray &body);
    bool waitFor(const std::function<bool()> &done, const char *what);
    quint16 nextPacketId();

    QTcpSocket m_socket;
    QString m_clientId;
    QString m_error;
    QByteArray m_buffer;
    quint16 m_lastPacketId = 0;
    int m_connAck = -1;
    QSet<quint16> m_acked;
    QHash<quint16, quint8> m_subAckCodes;
    QList<Message> m_messages;
    bool m_closing = false;
    bool m_lost = false;
};

} // namespace pelto::test
