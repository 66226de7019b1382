// The Agora-kind entry: chooses the back-end behind the engine interface.
#include "platform/rtc/agora/SyntheticAgoraEngine.h"
#include "platform/rtc/synthetic/SyntheticRtc.h"

#include <mutex>

extern "C" agora::rtc::IRtcEngine *createAgoraRtcEngine()
{
    // Only the synthetic back-end exists so far; a develop run may script its members in a file.
    static std::once_flag scenarioLoaded;
    std::call_once(scenarioLoaded, [] { synthrtc::loadScenarioFromEnvironment(); });
    return new synthrtc::SyntheticAgoraEngine;
}

synthrtc::SyntheticRtcController *synthrtc::controllerOf(agora::rtc::IRtcEngine *engine)
{
    return dynamic_cast<synthrtc::SyntheticAgoraEngine *>(engine);
}
