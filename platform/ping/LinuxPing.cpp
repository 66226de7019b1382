/*
 * Measures the round trip to an IPv4 host in one of two ways, chosen once in the constructor and
 * kept for the object's life. The ICMP way sends an echo on one long-lived socket and reads
 * datagrams until its own answer comes. The TCP way opens a fresh socket for each ping and times
 * the connect. Both take sequence and clock from IcmpEcho, wait in short slices, and write the
 * caller's record only on success.
 */
#include "platform/ping/LinuxPing.h"

#include "platform/ping/IcmpEcho.h"

#include <QDeadlineTimer>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One wait on the socket lasts at most this long, so a time-out is noticed promptly.
constexpr int kWaitSliceMs = 100;
constexpr std::size_t kMaxDatagram = 256;

sockaddr_in socketAddress(quint32 address, quint16 port)
{
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(port);
    return target;
}

// With 250 ms left this gives 100, with 30 left it gives 30. It must not go negative, which poll
// would take as an endless wait.
int waitSlice(const QDeadlineTimer &deadline)
{
    return int(std::min<qint64>(kWaitSliceMs, std::max<qint64>(0, deadline.remainingTime())));
}

} // namespace

// The identifier is the process id cut to 16 bits, so 70000 gives 4464.
LinuxPing::LinuxPing()
    : m_identifier(quint16(::getpid() & 0xffff))
{
    // Non-blocking, so that recvmsg cannot hang if poll reports data that is gone by the time it
    // is read.
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (m_socket >= 0) {
        // This kind of socket delivers no IP header, so the TTL has to be requested as a control
        // message.
        const int on = 1;
        ::setsockopt(m_socket, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        m_mode = Mode::IcmpDatagram;
    } else {
        qDebug() << "ICMP datagram socket unavailable (" << std::strerror(errno) << "), timing TCP connects";
        m_mode = Mode::TcpConnect;
    }
    m_ready = true;
}

LinuxPing::~LinuxPing()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool LinuxPing::pingAddress(quint32 address, PingReply *reply, unsigned timeoutMs)
{
    if (!m_ready)
        return false;
    return m_mode == Mode::IcmpDatagram ? pingIcmp(address, reply, timeoutMs) : pingTcp(address, reply, timeoutMs);
}

// Read in little-endian, as parseReply reads the identifier field, so both sides compare the same
// two bytes in the same order.
quint16 LinuxPing::kernelIdentifier() const
{
    sockaddr_in local {};
    socklen_t length = sizeof local;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return m_identifier;
    // The kernel writes the port bytes into the identifier field as they stand.
    return qFromLittleEndian<quint16>(&local.sin_port);
}

bool LinuxPing::pingIcmp(quint32 address, PingReply *reply, unsigned timeoutMs)
{
    const quint32 sentMs = IcmpEcho::clockMs();
    const quint16 sequence = IcmpEcho::nextSequence();
    const IcmpEcho::Request packet = IcmpEcho::buildRequest(m_identifier, sequence, sentMs);
    const sockaddr_in target = socketAddress(address, 0);
    if (::sendto(m_socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&target), sizeof target)
        < 0)
        return false;
    // Without a record to fill, sending is all that is asked; an answer left in the socket is
    // skipped by a later call, whose sequence differs.
    if (!reply)
        return true;

    // Asked after sendto, because an unbound socket gets its local port with the first send.
    const quint16 identifier = kernelIdentifier();
    const QDeadlineTimer deadline {qint64(timeoutMs)};
    quint8 datagram[kMaxDatagram];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    for (;;) {
        pollfd waiting {m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, waitSlice(deadline)) > 0 && (waiting.revents & POLLIN)) {
            iovec buffer {datagram, sizeof datagram};
            msghdr message {};
            message.msg_iov = &buffer;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t size = ::recvmsg(m_socket, &message, 0);
            const quint32 receivedMs = IcmpEcho::clockMs();
            // Work goes on in a copy, so a datagram that is not ours leaves the caller's record
            // untouched.
            PingReply answer = *reply;
            if (size > 0
                && IcmpEcho::parseReply(
                    datagram, std::size_t(size), false, identifier, sequence, receivedMs, &answer)) {
                for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                        int ttl = 0;
                        std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
                        answer.ttl = ttl;
                    }
                }
                *reply = answer;
                return true;
            }
            continue; // another datagram: the next one may be ours
        }
        // The check follows the poll, so a timeoutMs of 0 still looks at the socket once.
        if (deadline.hasExpired())
            return false;
    }
}

// Unlike pingIcmp, this waits for the outcome even when reply is null, since only the connect's
// result tells whether the host answered.
bool LinuxPing::pingTcp(quint32 address, PingReply *reply, unsigned timeoutMs)
{
    const quint16 sequence = IcmpEcho::nextSequence();
    const quint32 sentMs = IcmpEcho::clockMs();
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const sockaddr_in target = socketAddress(address, kTcpProbePort);
    int error = 0;
    if (::connect(probe, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            const QDeadlineTimer deadline {qint64(timeoutMs)};
            // Stands as the result unless poll reports an outcome before the deadline.
            error = ETIMEDOUT;
            while (!deadline.hasExpired()) {
                pollfd waiting {probe, POLLOUT, 0};
                if (::poll(&waiting, 1, waitSlice(deadline)) > 0) {
                    socklen_t length = sizeof error;
                    // Writability only says that the connect has ended; SO_ERROR says how: 0 for
                    // accepted, ECONNREFUSED for refused.
                    if (::getsockopt(probe, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                        error = errno;
                    break;
                }
            }
        }
    }
    ::close(probe);
    const quint32 receivedMs = IcmpEcho::clockMs();
    // A refusal is the host's own answer, as quick as an accept: both measure the round trip.
    if (error != 0 && error != ECONNREFUSED)
        return false;
    if (reply) {
        reply->sequence = sequence;
        reply->roundTripMs = qint32(receivedMs - sentMs);
        reply->dataBytes = 0;
        reply->ttl = 0;
    }
    return true;
}
