/*
 * Encodes and decodes MQTT bytes held in QByteArrays, keeping no state between calls. Going out,
 * packet joins the first byte, the body's size from variableLength and the body. Coming in,
 * takePacket cuts one whole packet off a stream buffer, and the body of a PUBLISH can then go to
 * readPublishHead.
 */
#include "tests/support/MqttWire.h"

namespace pelto::test::mqttwire {

void appendUint16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xff));
}

void appendString(QByteArray &out, const QByteArray &utf8)
{
    appendUint16(out, quint16(utf8.size()));
    out.append(utf8);
}

// The caller must make sure that at + 1 is still inside data.
quint16 readUint16(const QByteArray &data, int at)
{
    return quint16((quint8(data.at(at)) << 8) | quint8(data.at(at + 1)));
}

QByteArray variableLength(int length)
{
    QByteArray out;
    do {
        // Seven bits go into each byte, lowest group first: 321 gives 65 with the top bit set
        // (0xC1), then 2.
        quint8 digit = length % 128;
        length /= 128;
        if (length > 0)
            digit |= 0x80;
        out.append(char(digit));
    } while (length > 0);
    return out;
}

int readVariableLength(const QByteArray &data, int &at)
{
    int value = 0;
    int multiplier = 1;
    for (int i = 0; i < 4 && at < data.size(); ++i) {
        const quint8 digit = quint8(data.at(at++));
        value += (digit & 0x7f) * multiplier;
        multiplier *= 128;
        if (!(digit & 0x80))
            return value;
    }
    return -1;
}

bool readPublishHead(quint8 header, const QByteArray &body, PublishHead &head)
{
    if (body.size() < 2)
        return false;
    head.qos = (header >> 1) & 0x03;
    head.retained = (header & 0x01) != 0;
    const int topicLength = readUint16(body, 0);
    head.topic = QString::fromUtf8(body.mid(2, topicLength));
    head.end = 2 + topicLength;
    head.packetId = 0;
    // A body that ends before the id leaves packetId at 0.
    if (head.qos > 0 && body.size() >= head.end + 2) {
        head.packetId = readUint16(body, head.end);
        head.end += 2;
    }
    return true;
}

QByteArray packet(quint8 header, const QByteArray &body)
{
    QByteArray out(1, char(header));
    out += variableLength(body.size());
    out += body;
    return out;
}

bool takePacket(QByteArray &buffer, quint8 &header, QByteArray &body)
{
    // Starts past the header byte; an empty buffer gives -1 here, so at(0) is not reached.
    int at = 1;
    const int length = readVariableLength(buffer, at);
    if (length < 0 || buffer.size() < at + length)
        return false;
    header = quint8(buffer.at(0));
    body = buffer.mid(at, length);
    buffer.remove(0, at + length);
    return true;
}

} // namespace pelto::test::mqttwire
