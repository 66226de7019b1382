// A plain MQTT client for tests: another class member or an observer, straight on the broker.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

namespace pelto::test {

// Blocking calls (each waits for the broker's answer, at most 10 s); arrivals are collected on
// the library's thread and read with messages(), which never consumes, so QTRY_* may poll it.
class MqttTestPeer
{
public:
    struct Message
    {
        QString topic;
        QByteArray payload;
        int qos = 0;
        bool retained = false;
    };

    explicit MqttTestPeer(const QString &clientId);
    ~MqttTestPeer();
    MqttTestPeer(const MqttTestPeer &) = delete;
    MqttTestPeer &operator=(const MqttTestPeer &) = delete;

    bool connectTo(const QString &uri);
    // QoS 2 by default, so every arrival keeps the QoS it was published with.
    bool subscribe(const QString &topic, int qos = 2);
    bool publish(const QString &topic, const QByteArray &payload, int qos = 1);
    void disconnectFrom();

    QList<Message> messages() const;
    QList<Message> messagesOn(const QString &topic) const;
    void clear();
    bool connectionLost() const;
    QString errorString() const { return m_error; }

private:
    static int onMessageArrived(void *context, char *topicName, int topicLen, void *message);
    static void onConnectionLost(void *context, char *cause);

    void *m_client = nullptr; // MQTTAsync; kept opaque so this header needs no library header
    QString m_clientId;
    QString m_error;
    mutable QMutex m_mutex;
    QList<Message> m_messages;
    bool m_lost = false;
};

} // namespace pelto::test
