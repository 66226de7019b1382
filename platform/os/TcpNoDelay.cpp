/*
 * Goes through the process's own descriptors, keeps the TCP sockets whose peer has the wanted
 * port, and sets the option where it is still off. Nothing is remembered between calls, so a
 * connection opened later needs another call.
 */
#include "platform/os/TcpNoDelay.h"

#include <QDir>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace platform {

namespace {

bool isTcpTo(int fd, quint16 peerPort)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return false;
    int type = 0;
    socklen_t length = sizeof(type);
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage peer {};
    length = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return false;
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port) == peerPort;
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port) == peerPort;
    return false;
}

} // namespace

int setNoDelayOnConnectionsTo(quint16 peerPort)
{
    int changed = 0;
    // Sockets are neither regular files nor folders, so QDir::Files alone would leave them out.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        // The list is a snapshot: a number closed since then fails fstat and is passed over.
        if (!ok || !isTcpTo(fd, peerPort))
            continue;
        int on = 0;
        socklen_t length = sizeof(on);
        if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on != 0)
            continue;
        on = 1;
        if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0)
            ++changed;
    }
    return changed;
}

} // namespace platform
