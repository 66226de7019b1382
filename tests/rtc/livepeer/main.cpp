// rtc_live_peer [--kind 4|5] <channel> <key> <uid> [receive]: one class member on the live media
// back-end (see LivePeer.h); kind 4 is the Agora-kind engine (the default), kind 5 the Tencent kind.
#include "tests/rtc/livepeer/AgoraLivePeer.h"
#include "tests/rtc/livepeer/TrtcLivePeer.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int kind = 4;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--kind") == 0) {
        kind = std::atoi(argv[2]);
        first = 3;
    }
    const int rest = argc - first;
    if ((kind != 4 && kind != 5) || (rest != 3 && !(rest == 4 && std::strcmp(argv[first + 3], "receive") == 0))) {
        std::fprintf(stderr, "usage: rtc_live_peer [--kind 4|5] <channel> <key> <uid> [receive]\n");
        return 2;
    }
    std::unique_ptr<LivePeer> peer;
    if (kind == 5)
        peer = std::make_unique<TrtcLivePeer>();
    else
        peer = std::make_unique<AgoraLivePeer>();
    if (!peer->start(argv[first], argv[first + 1], uint32_t(std::strtoul(argv[first + 2], nullptr, 10)), rest == 4)) {
        std::fprintf(stderr, "the engine refused the join\n");
        return 1;
    }
    return app.exec();
}
