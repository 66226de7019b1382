/*
 * Speaks MQTT 5 over a TCP socket, optionally inside websocket frames, by building and parsing the
 * packets itself. A request is encoded, sent by sendPacket() and pushed out by flush(). Answers
 * come back through takeArrived() into m_buffer, are cut into packets and recorded by
 * handlePacket(), and readUntil() repeats this until what its caller waits for is there. An answer
 * read during one call is therefore kept for a later one. The order is open(), sendConnect(),
 * connAck(), as connectTo() runs them, and then the subscribing and publishing calls.
 */
#include "tests/support/Mqtt5RawClient.h"

#include "tests/support/MqttWire.h"

#include <QDeadlineTimer>
#include <QHostAddress>

namespace pelto::test {

using namespace mqttwire;

namespace {

// Each wait gets this much, not each call: connectTo() over a websocket makes four in a row (TCP
// connect, handshake, write, CONNACK) and can take up to about 40 s.
const int kAnswerTimeoutMs = 10000;

// The Receive Maximum property of a CONNECT.
const quint8 kReceiveMaximum = 0x21;

} // namespace

Mqtt5RawClient::Mqtt5RawClient(const QString &clientId)
    : m_clientId(clientId)
{ }

Mqtt5RawClient::~Mqtt5RawClient()
{
    // abort() drops the socket without a DISCONNECT, so destroying a connected client leaves its
    // will to be published; call disconnect() first where that is unwanted.
    m_socket.abort();
}

QByteArray Mqtt5RawClient::userProperty(const QByteArray &key, const QByteArray &value)
{
    QByteArray out(1, char(kUserProperty));
    appendString(out, key);
    appendString(out, value);
    return out;
}

QByteArray Mqtt5RawClient::userProperties(int bytes)
{
    // A string of a property holds at most 65,535 bytes: as many properties as it takes.
    QByteArray out;
    // Each value fills what is left, up to 60000, and the identifier, the key and two length
    // fields come on top, so the result overshoots a little. For 100000 bytes the first property
    // takes 60007, the second has a value of 39993 and takes 40000: 100007 in all. Zero or less
    // gives an empty array.
    for (int n = 0; out.size() < bytes; ++n)
        out += userProperty("k" + QByteArray::number(n), QByteArray(qMin(60000, bytes - out.size()), 'p'));
    return out;
}

QByteArray Mqtt5RawClient::stringProperty(PropertyId id, const QByteArray &value)
{
    QByteArray out(1, char(id));
    appendString(out, value);
    return out;
}

QByteArray Mqtt5RawClient::byteProperty(PropertyId id, quint8 value)
{
    return QByteArray(1, char(id)) + char(value);
}

QByteArray Mqtt5RawClient::twoByteProperty(PropertyId id, quint16 value)
{
    QByteArray out(1, char(id));
    appendUint16(out, value);
    return out;
}

QByteArray Mqtt5RawClient::fourByteProperty(PropertyId id, quint32 value)
{
    QByteArray out(1, char(id));
    // MQTT sends the high half first: 70000 goes out as 1 and then 4464.
    appendUint16(out, quint16(value >> 16));
    appendUint16(out, quint16(value & 0xffff));
    return out;
}

int Mqtt5RawClient::connectTo(quint16 port, const QString &userName, const QString &password, int receiveMaximum)
{
    if (!open(port) || !sendConnect(userName, password, receiveMaximum))
        return -1;
    return connAck();
}

bool Mqtt5RawClient::open(quint16 port)
{
    // A small receive buffer: a client that stops reading fills it soon, and the rest stays in the broker.
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    if (!m_socket.waitForConnected(kAnswerTimeoutMs)) {
        m_error = QStringLiteral("connect: %1").arg(m_socket.errorString());
        return false;
    }
    if (!m_webSocket)
        return true;
    m_socket.write("GET /mqtt HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
          "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: mqtt\r\n\r\n");
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    QByteArray answer;
    // The answer may come in pieces, so it is collected up to the blank line that ends the HTTP
    // headers.
    while (!answer.contains("\r\n\r\n")) {
        if (!isConnected() || deadline.hasExpired()
            || (m_socket.bytesAvailable() == 0
                && !m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))) {
            m_error = QStringLiteral("no websocket handshake");
            return false;
        }
        answer += m_socket.readAll();
    }
    const int end = answer.indexOf("\r\n\r\n") + 4;
    if (!answer.startsWith("HTTP/1.1 101")) {
        m_error = QStringLiteral("websocket refused: %1").arg(QString::fromLatin1(answer.left(end)));
        return false;
    }
    // Bytes behind the headers are already websocket frames; dropping them would leave
    // takeArrived() starting in the middle of the stream.
    m_frames = answer.mid(end);
    return true;
}

bool Mqtt5RawClient::sendConnect(const QString &userName, const QString &password, int receiveMaximum)
{
    QByteArray body;
    appendString(body, QByteArrayLiteral("MQTT"));
    body.append(char(5));
    // User name, password, clean start; the will's flag and QoS.
    const bool hasWill = !m_will.topic.isEmpty();
    // 0xC2 sets the user name and password flags even for empty strings, so both fields are
    // written at the end. A will of QoS 1 adds 0x04 and 0x08, giving 0xCE.
    body.append(char(0xC2 | (hasWill ? 0x04 | (m_will.qos << 3) : 0)));
    appendUint16(body, 0); // no keep-alive
    QByteArray properties(1, char(kReceiveMaximum));
    appendUint16(properties, quint16(receiveMaximum));
    body += variableLength(properties.size()) + properties;
    appendString(body, m_clientId.toUtf8());
    if (hasWill) {
        body += variableLength(m_will.properties.size()) + m_will.properties;
        appendString(body, m_will.topic.toUtf8());
        appendString(body, m_will.payload);
    }
    appendString(body, userName.toUtf8());
    appendString(body, password.toUtf8());
    sendPacket(kConnect << 4, body);
    return flush();
}

int Mqtt5RawClient::connAck()
{
    if (!readUntil([this] { return m_connAck >= 0; }))
        return -1;
    return m_connAck;
}

void Mqtt5RawClient::disconnect()
{
    sendPacket(kDisconnect << 4, QByteArray(1, char(0)));
    flush();
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(kAnswerTimeoutMs);
}

qint64 Mqtt5RawClient::readAtMost(qint64 bytes)
{
    // Qt reads 0 as no bound at all, hence at least 1. The bound stays in force after the call,
    // until waitForClose() lifts it or stopReading() or another readAtMost() changes it.
    m_socket.setReadBufferSize(qMax<qint64>(1, bytes));
    if (m_socket.bytesAvailable() == 0)
        m_socket.waitForReadyRead(0);
    const qint64 taken = takeArrived(bytes);
    quint8 header = 0;
    QByteArray body;
    while (takePacket(m_buffer, header, body))
        handlePacket(header, body);
    flush();
    return taken;
}

qint64 Mqtt5RawClient::takeArrived(qint64 limit)
{
    const QByteArray arrived = limit < 0 ? m_socket.readAll() : m_socket.read(limit);
    if (!m_webSocket) {
        m_buffer += arrived;
        return arrived.size();
    }
    m_frames += arrived;
    // Frames of the server: unmasked, binary or continuation (the MQTT stream), or a close.
    for (;;) {
        if (m_frames.size() < 2)
            break;
        const quint8 opcode = quint8(m_frames.at(0)) & 0x0f;
        qint64 length = quint8(m_frames.at(1)) & 0x7f;
        int at = 2;
        // 126 and 127 announce a length in the next two or eight bytes. 0x7E followed by 0x01 0x00
        // means 256 payload bytes after a four-byte header, so the frame is taken once 260 bytes
        // are there; until then it stays in m_frames for the next call.
        if (length == 126) {
            if (m_frames.size() < 4)
                break;
            length = readUint16(m_frames, 2);
            at = 4;
        } else if (length == 127) {
            if (m_frames.size() < 10)
                break;
            length = 0;
            for (int i = 2; i < 10; ++i)
                length = (length << 8) | quint8(m_frames.at(i));
            at = 10;
        }
        if (m_frames.size() < at + length)
            break;
        // A close frame turns -1 into 0 but leaves a reason already read. A DISCONNECT that
        // arrived in the same read is still in m_buffer and overwrites the 0 when it is handled.
        if (opcode == 0x8)
            m_disconnectReason = qMax(0, m_disconnectReason);
        else if (opcode <= 0x2)
            m_buffer += m_frames.mid(at, int(length));
        m_frames.remove(0, at + int(length));
    }
    return arrived.size();
}

int Mqtt5RawClient::subscribe(const QString &topic, int qos)
{
    const quint16 id = ++m_lastPacketId;
    QByteArray body;
    appendUint16(body, id);
    body.append(char(0)); // no properties
    appendString(body, topic.toUtf8());
    body.append(char(qos));
    sendPacket(quint8((kSubscribe << 4) | 0x02), body);
    if (!flush() || !readUntil([this, id] { return m_subAcks.contains(id); }))
        return -1;
    return m_subAcks.take(id);
}

bool Mqtt5RawClient::publish(const QString &topic, const QByteArray &payload, int qos, const QByteArray &properties)
{
    QByteArray body;
    appendString(body, topic.toUtf8());
    if (qos > 0) {
        // Packet id 0 is not allowed, so 65535 is followed by 1. The id is kept apart in
        // m_lastPublishId, because a subscribe() in between draws from the same counter and
        // pubAckReason() must still wait for the publish.
        m_lastPacketId = m_lastPacketId == 0xffff ? 1 : quint16(m_lastPacketId + 1);
        m_lastPublishId = m_lastPacketId;
        appendUint16(body, m_lastPublishId);
    }
    body += variableLength(properties.size()) + properties + payload;
    sendPacket(quint8((kPublish << 4) | (qos << 1)), body);
    return flush();
}

int Mqtt5RawClient::pubAckReason()
{
    const quint16 id = m_lastPublishId;
    if (!readUntil([this, id] { return m_pubAcks.contains(id); }))
        return -1;
    return m_pubAcks.take(id);
}

void Mqtt5RawClient::stopReading()
{
    // Qt reads a socket into its own buffer whenever it may; with a full buffer of one byte it stops.
    m_socket.setReadBufferSize(1);
}

int Mqtt5RawClient::waitForClose()
{
    // 0 lifts a bound left by stopReading() or readAtMost(), so what the broker sent before
    // closing, its DISCONNECT included, can be read.
    m_socket.setReadBufferSize(0);
    readUntil([this] { return m_socket.state() != QAbstractSocket::ConnectedState; });
    if (isConnected())
        return -1;
    return qMax(0, m_disconnectReason);
}

void Mqtt5RawClient::sendPacket(quint8 header, const QByteArray &body)
{
    const QByteArray bytes = packet(header, body);
    if (!m_webSocket) {
        m_socket.write(bytes);
        return;
    }
    // One binary frame, masked as a client's must be.
    QByteArray frame(1, char(0x82));
    // The length takes one of three forms, with 0x80 marking the mask: 125 bytes give 0xFD, 200
    // give 0xFE and then 0x00 0xC8, 70000 give 0xFF and eight length bytes.
    if (bytes.size() < 126) {
        frame.append(char(0x80 | bytes.size()));
    } else if (bytes.size() < 65536) {
        frame.append(char(0x80 | 126));
        appendUint16(frame, quint16(bytes.size()));
    } else {
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(bytes.size()) >> shift) & 0xff));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (int i = 0; i < bytes.size(); ++i)
        frame.append(char(bytes.at(i) ^ mask[i % 4]));
    m_socket.write(frame);
}

bool Mqtt5RawClient::flush()
{
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    while (m_socket.bytesToWrite() > 0) {
        if (!isConnected() || deadline.hasExpired()) {
            m_error
                = QStringLiteral("write: %1").arg(isConnected() ? QStringLiteral("timed out") : m_socket.errorString());
            return false;
        }
        m_socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return isConnected();
}

bool Mqtt5RawClient::readUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    for (;;) {
        // Reading comes before the checks, so an answer that arrived just before a close still
        // counts. done() in turn comes before the connection check, which waitForClose() relies on
        // to succeed on a closed socket.
        takeArrived();
        quint8 header = 0;
        QByteArray body;
        while (takePacket(m_buffer, header, body))
            handlePacket(header, body);
        if (done())
            return true;
        if (!isConnected()) {
            m_error = QStringLiteral("the broker closed the connection");
            return false;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("no answer");
            return false;
        }
        m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

void Mqtt5RawClient::handlePacket(quint8 header, const QByteArray &body)
{
    switch (header >> 4) {
    case kConnAck:
        // A cut-off CONNACK becomes 255: it ends the wait, which asks for 0 or more, without
        // passing for accepted.
        m_connAck = body.size() >= 2 ? quint8(body.at(1)) : 255;
        break;
    case kSubAck: {
        // Packet id, properties, then one reason code per topic.
        int at = 2;
        const int propertiesLength = body.size() < 3 ? -1 : readVariableLength(body, at);
        if (propertiesLength >= 0 && at + propertiesLength < body.size())
            m_subAcks.insert(readUint16(body, 0), quint8(body.at(at + propertiesLength)));
        break;
    }
    case kPubAck:
        // A PUBACK of two bytes took the message (reason 0).
        if (body.size() >= 2)
            m_pubAcks.insert(readUint16(body, 0), body.size() >= 3 ? quint8(body.at(2)) : 0);
        break;
    case kPublish: {
        PublishHead head;
        if (!readPublishHead(header, body, head))
            break;
        int at = head.end;
        const int propertiesLength = readVariableLength(body, at);
        if (propertiesLength < 0)
            break;
        m_messages.append({head.topic, body.mid(at + propertiesLength), head.qos, body.mid(at, propertiesLength)});
        // The PUBACK frees one place of the Receive Maximum, so once that is used up the broker
        // sends further QoS 1 messages only as fast as this client reads.
        if (head.qos == 1) {
            QByteArray ack;
            appendUint16(ack, head.packetId);
            sendPacket(kPubAck << 4, ack);
        }
        break;
    }
    case kDisconnect:
        m_disconnectReason = body.isEmpty() ? 0 : quint8(body.at(0));
        break;
    default:
        break;
    }
}

} // namespace pelto::test
