// Registers the back-end's engine with the engines that use it, when this code is linked into a program or
// loaded as the live media plugin.
#include "platform/rtc/webrtc/LiveEngine.h"
#include "platform/rtc/webrtc/LiveEngineBridge.h"

namespace {

std::unique_ptr<liveRtc::LiveEngine> makeLiveEngine(
    liveRtc::LiveBridgeTarget &target, const liveRtc::LiveMediaConfig &config)
{
    return std::make_unique<liveRtc::LiveEngineBridge>(target, config);
}

[[maybe_unused]] const bool kRegistered = liveRtc::registerLiveEngineFactory(&makeLiveEngine);

} // namespace
