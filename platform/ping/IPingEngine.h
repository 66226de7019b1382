// A ping engine: sends one ICMP echo to an IPv4 address and waits for its answer.
#pragma once

#include "platform/ping/PingReply.h"

#include <QtGlobal>

class IPingEngine
{
public:
    virtual ~IPingEngine() = default;

    // host: dotted IPv4 text. Null or not an address: false at once.
    virtual bool ping(const char *host, PingReply *reply, unsigned timeoutMs);
    // address in network byte order. True: sent and answered (or sent, when reply is null); false:
    // not ready, not sent, or no matching answer within timeoutMs. On false reply stays as it was.
    virtual bool pingAddress(quint32 address, PingReply *reply, unsigned timeoutMs) = 0;
};
