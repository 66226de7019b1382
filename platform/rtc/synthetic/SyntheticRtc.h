// Reaches the test controller behind an engine made by one of the vendor entries.
#pragma once

#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/synthetic/SyntheticRtcController.h"
#include "platform/rtc/trtc/ITRTCCloud.h"

namespace synthrtc {

// Null when the engine is not a synthetic one.
SyntheticRtcController *controllerOf(agora::rtc::IRtcEngine *engine);
// The controller of the shared TRTC-kind instance; null while there is none.
SyntheticRtcController *trtcController();

} // namespace synthrtc
