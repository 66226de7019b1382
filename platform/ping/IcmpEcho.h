// The ICMP echo request we send and the reply matching, as pure functions, plus the process-wide
// echo sequence counter and the engines' millisecond clock.
#pragma once

#include "platform/ping/PingReply.h"

#include <QtGlobal>

#include <array>
#include <cstddef>

namespace IcmpEcho {

constexpr int kRequestSize = 44;
constexpr int kHeaderSize = 8; // type, code, checksum, identifier, sequence
constexpr int kStampedSize = 12; // the header and the 4-byte time stamp
constexpr int kMinIpHeader = 20;

using Request = std::array<quint8, kRequestSize>;

// RFC 1071: the ones' complement of the ones'-complement sum of the 16-bit words.
quint16 checksum(const quint8 *data, std::size_t size);

// Type 8, code 0, identifier, sequence and time stamp little-endian, 32 zero data bytes; the
// checksum is computed last over the whole packet.
Request buildRequest(quint16 identifier, quint16 sequence, quint32 stampMs);

// Accepts an echo reply (type 0) carrying our identifier and sequence. withIpHeader: the datagram
// starts with an IPv4 header whose length field locates the ICMP message (a raw socket); otherwise
// the datagram is the ICMP message alone (a datagram socket) and ttl is left to the caller.
// On acceptance fills reply; round trip = receivedMs - the time stamp carried back.
bool parseReply(const quint8 *datagram, std::size_t size, bool withIpHeader, quint16 identifier, quint16 sequence,
    quint32 receivedMs, PingReply *reply);

// The next echo sequence of the process: 1 first, 65535 then 0; atomic, shared by all engines.
quint16 nextSequence();
// Tests only: the value the next call increments.
void setSequenceForTesting(quint16 value);

// Milliseconds of a monotonic clock whose base is set once per process, cut to 32 bits.
quint32 clockMs();

} // namespace IcmpEcho
