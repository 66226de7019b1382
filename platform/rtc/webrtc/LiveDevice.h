// A camera, microphone or speaker the live back-end can use, as GStreamer finds it.
#pragma once

#include <string>

namespace liveRtc {

struct LiveDevice
{
    int kind = 0; // 1 speaker, 2 microphone, 3 camera, as the engines' device kinds
    std::string id;
    std::string name;
};

} // namespace liveRtc
