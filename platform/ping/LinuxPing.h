// The ping engine of this system, without root: an unprivileged ICMP datagram socket where the
// kernel allows it (net.ipv4.ping_group_range), else the time a TCP connect to the host's https
// port takes to be accepted or refused.
#pragma once

#include "platform/ping/IPingEngine.h"

class LinuxPing final : public IPingEngine
{
public:
    enum class Mode
    {
        IcmpDatagram,
        TcpConnect,
    };

    static constexpr quint16 kTcpProbePort = 443;

    LinuxPing();
    ~LinuxPing() override;
    LinuxPing(const LinuxPing &) = delete;
    LinuxPing &operator=(const LinuxPing &) = delete;

    bool pingAddress(quint32 address, PingReply *reply, unsigned timeoutMs) override;

    Mode mode() const { return m_mode; }
    bool isReady() const { return m_ready; }

private:
    bool pingIcmp(quint32 address, PingReply *reply, unsigned timeoutMs);
    bool pingTcp(quint32 address, PingReply *reply, unsigned timeoutMs);
    // The identifier the kernel put into our echoes: the socket's local "port".
    quint16 kernelIdentifier() const;

    Mode m_mode = Mode::TcpConnect;
    int m_socket = -1;
    quint16 m_identifier = 0;
    bool m_ready = false;
};
