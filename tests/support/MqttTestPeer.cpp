/*
 * Speaks MQTT 3.1.1 over a TCP socket from hand-built packets. Reading happens in onReadyRead(),
 * whether the event loop or a blocking call's waitFor() makes the socket emit readyRead; it cuts
 * m_buffer into packets, and handlePacket() records the answers and messages in members.
 * connectTo(), subscribe() and a QoS 1 publish() send a packet and then poll such a member through
 * waitFor(). connectTo() has to succeed first, and it can also start a fresh connection on a used
 * object.
 */
#include "tests/support/MqttTestPeer.h"

#include "tests/support/MqttWire.h"

#include <QDeadlineTimer>
#include <QUrl>

namespace pelto::test {

using namespace mqttwire;

namespace {

const int kAnswerTimeoutMs = 10000;

} // namespace

MqttTestPeer::MqttTestPeer(const QString &clientId, QObject *parent)
    : QObject(parent)
    , m_clientId(clientId)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &MqttTestPeer::onReadyRead);
    // Only a close that this class did not begin counts as lost, so m_closing must be set before
    // the socket is dropped from here.
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_closing)
            m_lost = true;
    });
}

MqttTestPeer::~MqttTestPeer()
{
    m_closing = true;
    m_socket.abort();
}

QList<MqttTestPeer::Message> MqttTestPeer::messagesOn(const QString &topic) const
{
    QList<Message> result;
    for (const Message &m : m_messages) {
        if (m.topic == topic)
            result.append(m);
    }
    return result;
}

bool MqttTestPeer::connectTo(const QString &uri, const QString &userName, const QString &password)
{
    const QUrl url(uri);
    if (url.scheme() != QLatin1String("tcp") || url.host().isEmpty() || url.port() <= 0) {
        m_error = QStringLiteral("not a tcp://host:port URI: %1").arg(uri);
        return false;
    }
    // abort() emits disconnected for an earlier connection, so the flag is up around it. That
    // connection's leftover bytes and its m_connAck must go too: an old 0 would end the new wait
    // before the broker answered. Messages received so far are kept.
    m_closing = true;
    m_socket.abort();
    m_closing = false;
    m_lost = false;
    m_buffer.clear();
    m_connAck = -1;
    m_socket.connectToHost(url.host(), quint16(url.port()));
    if (!m_socket.waitForConnected(kAnswerTimeoutMs)) {
        m_error = QStringLiteral("connect: %1").arg(m_socket.errorString());
        return false;
    }
    QByteArray body;
    appendString(body, QByteArrayLiteral("MQTT"));
    body.append(char(4)); // protocol level 3.1.1
    // Clean session, no will; user name and password flags when a user is given.
    body.append(char(userName.isEmpty() ? 0x02 : 0xC2));
    appendUint16(body, 0); // no keep-alive: the peer never needs to ping
    appendString(body, m_clientId.toUtf8());
    // The flags 0xC2 promise both fields, so an empty password is still written, as a string of
    // length 0.
    if (!userName.isEmpty()) {
        appendString(body, userName.toUtf8());
        appendString(body, password.toUtf8());
    }
    sendPacket(kConnect << 4, body);
    if (!waitFor([this] { return m_connAck >= 0; }, "CONNACK"))
        return false;
    if (m_connAck != 0) {
        m_error = QStringLiteral("broker refused the connection: %1").arg(m_connAck);
        return false;
    }
    return true;
}

bool MqttTestPeer::subscribe(const QString &topic, int qos)
{
    const quint16 id = nextPacketId();
    QByteArray body;
    appendUint16(body, id);
    appendString(body, topic.toUtf8());
    body.append(char(qos));
    sendPacket(quint8((kSubscribe << 4) | 0x02), body);
    if (!waitFor([this, id] { return m_subAckCodes.contains(id); }, "SUBACK"))
        return false;
    // 0x80 is the refusal; a lower QoS than the one asked for still counts as success.
    if (m_subAckCodes.take(id) == 0x80) {
        m_error = QStringLiteral("broker refused the subscription to %1").arg(topic);
        return false;
    }
    return true;
}

bool MqttTestPeer::publish(const QString &topic, const QByteArray &payload, int qos)
{
    Q_ASSERT(qos == 0 || qos == 1);
    QByteArray body;
    appendString(body, topic.toUtf8());
    quint16 id = 0;
    if (qos > 0) {
        id = nextPacketId();
        appendUint16(body, id);
    }
    body.append(payload);
    sendPacket(quint8((kPublish << 4) | (qos << 1)), body);
    // QoS 0 has no answer: true means only that the socket is still connected, not that the broker
    // has the message.
    if (qos == 0)
        return m_socket.state() == QAbstractSocket::ConnectedState;
    // remove() is true only when the id was there, so the test also uses the entry up; waitFor()
    // stops at the first true.
    return waitFor([this, id] { return m_acked.remove(id); }, "PUBACK");
}

void MqttTestPeer::disconnectFrom()
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    m_closing = true;
    sendPacket(kDisconnect << 4, QByteArray());
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(kAnswerTimeoutMs);
}

void MqttTestPeer::sendPacket(quint8 header, const QByteArray &body)
{
    m_socket.write(packet(header, body));
    m_socket.flush();
}

bool MqttTestPeer::waitFor(const std::function<bool()> &done, const char *what)
{
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    // done() is tested before the connection, so an answer that came right before a close still
    // counts.
    while (!done()) {
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_error = QStringLiteral("%1: connection closed").arg(QLatin1String(what));
            return false;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("%1: no answer").arg(QLatin1String(what));
            return false;
        }
        // readyRead is emitted from here, so arrivals are read while waiting.
        m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

quint16 MqttTestPeer::nextPacketId()
{
    // 0 is not a valid packet id, so 65535 is followed by 1.
    m_lastPacketId = m_lastPacketId == 0xffff ? 1 : quint16(m_lastPacketId + 1);
    return m_lastPacketId;
}

void MqttTestPeer::onReadyRead()
{
    m_buffer.append(m_socket.readAll());
    quint8 header = 0;
    QByteArray body;
    while (takePacket(m_buffer, header, body))
        handlePacket(header, body);
}

void MqttTestPeer::handlePacket(quint8 header, const QByteArray &body)
{
    switch (header >> 4) {
    case kConnAck:
        m_connAck = body.size() >= 2 ? quint8(body.at(1)) : 255;
        break;
    case kPublish: {
        PublishHead head;
        if (!readPublishHead(header, body, head))
            break;
        Message message;
        message.topic = head.topic;
        message.qos = head.qos;
        message.retained = head.retained;
        message.payload = body.mid(head.end);
        m_messages.append(message);
        // QoS 2 takes a PUBREC here, a PUBREL from the broker and a PUBCOMP back; the message is
        // recorded at the first step. At QoS 0 the ack goes unused.
        QByteArray ack;
        appendUint16(ack, head.packetId);
        if (head.qos == 1)
            sendPacket(kPubAck << 4, ack);
        else if (head.qos == 2)
            sendPacket(kPubRec << 4, ack);
        break;
    }
    case kPubRel:
        if (body.size() >= 2)
            sendPacket(kPubComp << 4, body.left(2));
        break;
    case kPubAck:
        if (body.size() >= 2)
            m_acked.insert(readUint16(body, 0));
        break;
    case kSubAck:
        // In 3.1.1 no properties precede the return code: for id 5 with QoS 2 granted the body is
        // 00 05 02, with the code at index 2.
        if (body.size() >= 3)
            m_subAckCodes.insert(readUint16(body, 0), quint8(body.at(2)));
        break;
    default:
        break;
    }
}

} // namespace pelto::test
