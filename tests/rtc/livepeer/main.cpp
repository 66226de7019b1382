// rtc_live_peer <channel> <key> <uid> [receive]: one class member on the live media back-end (see LivePeer.h).
#include "tests/rtc/livepeer/LivePeer.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "receive") == 0)) {
        std::fprintf(stderr, "usage: rtc_live_peer <channel> <key> <uid> [receive]\n");
        return 2;
    }
    LivePeer peer;
    if (!peer.start(argv[1], argv[2], uint32_t(std::strtoul(argv[3], nullptr, 10)), argc == 5)) {
        std::fprintf(stderr, "the engine refused the join\n");
        return 1;
    }
    return app.exec();
}
