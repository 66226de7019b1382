/*
 * Builds echo requests, checks and decodes the answers, and supplies the sequence numbers and
 * clock values that go into them. A sender puts clockMs into the request, the peer echoes it, and
 * parseReply subtracts it from the arrival time, so no table of sent packets is needed.
 */
#include "platform/ping/IcmpEcho.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <atomic>
#include <cstring>

namespace IcmpEcho {

namespace {

std::atomic<quint16> s_sequence {0};

quint16 readLe16(const quint8 *p)
{
    return qFromLittleEndian<quint16>(p);
}

} // namespace

quint16 checksum(const quint8 *data, std::size_t size)
{
    quint32 sum = 0;
    std::size_t i = 0;
    for (; i + 1 < size; i += 2) {
        // Words are summed in the machine's byte order; storing the result in that same order
        // gives the right bytes.
        quint16 word;
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    if (i < size) {
        quint16 word = 0;
        std::memcpy(&word, data + i, 1);
        sum += word;
    }
    // Two folds bring the carries back: 0x2ffff becomes 0x10001, then 0x10002, whose low 16 bits
    // are 2.
    sum = (sum >> 16) + (sum & 0xffff);
    sum += sum >> 16;
    return quint16(~sum);
}

Request buildRequest(quint16 identifier, quint16 sequence, quint32 stampMs)
{
    Request packet {};
    packet[0] = 8;
    packet[1] = 0;
    qToLittleEndian<quint16>(identifier, packet.data() + 4);
    qToLittleEndian<quint16>(sequence, packet.data() + 6);
    qToLittleEndian<quint32>(stampMs, packet.data() + 8);
    const quint16 sum = checksum(packet.data(), packet.size());
    std::memcpy(packet.data() + 2, &sum, 2);
    return packet;
}

bool parseReply(const quint8 *datagram, std::size_t size, bool withIpHeader, quint16 identifier, quint16 sequence,
    quint32 receivedMs, PingReply *reply)
{
    if (!datagram)
        return false;
    std::size_t ipLength = 0;
    if (withIpHeader) {
        if (size < std::size_t(kMinIpHeader))
            return false;
        // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
        ipLength = std::size_t(datagram[0] & 0x0f) * 4;
        if (ipLength < std::size_t(kMinIpHeader))
            return false;
    }
    if (size < ipLength + kStampedSize)
        return false;
    const quint8 *icmp = datagram + ipLength;
    if (icmp[0] != 0 || readLe16(icmp + 4) != identifier || readLe16(icmp + 6) != sequence)
        return false;
    if (reply) {
        reply->sequence = sequence;
        // Unsigned subtraction survives the clock's wrap: sent at 0xfffffff0 and received at 0x10
        // gives 32 ms.
        reply->roundTripMs = qint32(receivedMs - qFromLittleEndian<quint32>(icmp + 8));
        reply->dataBytes = qint32(size - ipLength - kStampedSize);
        if (withIpHeader)
            reply->ttl = datagram[8];
    }
    return true;
}

quint16 nextSequence()
{
    return quint16(s_sequence.fetch_add(1) + 1);
}

void setSequenceForTesting(quint16 value)
{
    s_sequence.store(value);
}

quint32 clockMs()
{
    static const QElapsedTimer base = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return quint32(base.elapsed());
}

} // namespace IcmpEcho
