// Reaches the test controller behind an engine made by one of the vendor entries.
#pragma once

#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/synthetic/SyntheticRtcController.h"
#include "platform/rtc/trtc/ITRTCCloud.h"

#include <functional>
#include <string>

namespace synthrtc {

enum class MixingEvent
{
    Start,
    Pause,
    Resume,
    Stop,
};
// Told of every mixing change of a synthetic engine, on the engine caller's thread. None by default,
// so the engines stay silent; a develop run installs one that plays the file out locally.
using MixingListener = std::function<void(MixingEvent event, const std::string &path)>;
void setMixingListener(MixingListener listener);
void notifyMixing(MixingEvent event, const std::string &path);

// Null when the engine is not a synthetic one.
SyntheticRtcController *controllerOf(agora::rtc::IRtcEngine *engine);
// The controller of the shared TRTC-kind instance; null while there is none.
SyntheticRtcController *trtcController();

} // namespace synthrtc
