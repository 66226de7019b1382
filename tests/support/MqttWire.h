// The bytes of MQTT that the tests' own clients (MqttTestPeer, Mqtt5RawClient) write and read alike: two-byte
// integers, length-prefixed strings, variable byte integers, and whole packets put together or cut from a stream.
#pragma once

#include <QByteArray>
#include <QString>

namespace pelto::test::mqttwire {

// MQTT control packet types (high nibble of the first byte).
enum PacketType : quint8
{
    kConnect = 1,
    kConnAck = 2,
    kPublish = 3,
    kPubAck = 4,
    kPubRec = 5,
    kPubRel = 6,
    kPubComp = 7,
    kSubscribe = 8,
    kSubAck = 9,
    kDisconnect = 14,
};

void appendUint16(QByteArray &out, quint16 value);
// A UTF-8 string or binary data behind its two-byte length.
void appendString(QByteArray &out, const QByteArray &utf8);
quint16 readUint16(const QByteArray &data, int at);

// MQTT's variable byte integer: packet lengths and property lengths.
QByteArray variableLength(int length);
// Reads a variable byte integer at `at`, moving past it; -1 when it is not complete within four bytes.
int readVariableLength(const QByteArray &data, int &at);

// The head of a PUBLISH's body, alike in MQTT 3.1.1 and 5: its topic and, with QoS 1 or 2, its packet id; `end` is
// where what follows starts (MQTT 5's properties, or 3.1.1's payload).
struct PublishHead
{
    QString topic;
    int qos = 0;
    bool retained = false;
    quint16 packetId = 0;
    int end = 0;
};
// False when the body is too short to hold a topic's length.
bool readPublishHead(quint8 header, const QByteArray &body, PublishHead &head);

// A packet: the first byte of its fixed header, its remaining length and its body.
QByteArray packet(quint8 header, const QByteArray &body);
// Cuts the first packet off the front of a stream's buffer; false (and the buffer untouched) while it is not whole.
bool takePacket(QByteArray &buffer, quint8 &header, QByteArray &body);

} // namespace pelto::test::mqttwire
