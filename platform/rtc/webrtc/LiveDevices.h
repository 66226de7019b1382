// The cameras, microphones and speakers the live back-end can use, as GStreamer finds them.
#pragma once

#include "platform/rtc/webrtc/LiveMediaConfig.h"

#include <string>
#include <vector>

namespace liveRtc {

struct LiveDevice
{
    int kind = 0; // 1 speaker, 2 microphone, 3 camera, as the engines' device kinds
    std::string id;
    std::string name;
};

// With the test-pattern setting, the pattern and the tone are the only camera and microphone, so
// that a device list never shows hardware that is not being used.
std::vector<LiveDevice> listDevices(SourceKind source);

} // namespace liveRtc
