// The answer record of one ICMP echo, filled by a ping engine.
#pragma once

#include <QtGlobal>

struct PingReply
{
    quint16 sequence = 0;
    qint32 roundTripMs = -1;
    qint32 dataBytes = 0; // bytes behind the ICMP header and time stamp (32 for our own echo)
    qint32 ttl = 0;
};
