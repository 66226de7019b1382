#include "platform/ping/IPingEngine.h"

#include <arpa/inet.h>
#include <netinet/in.h>

bool IPingEngine::ping(const char *host, PingReply *reply, unsigned timeoutMs)
{
    if (!host)
        return false;
    // inet_aton reads the classic address forms and, unlike inet_addr, tells a bad text from
    // 255.255.255.255, so a typo never turns into a broadcast.
    in_addr address {};
    if (inet_aton(host, &address) == 0)
        return false;
    return pingAddress(address.s_addr, reply, timeoutMs);
}
