// The TRTC-kind entry: the one shared cloud object, and the back-end behind it.
#include "platform/rtc/synthetic/SyntheticRtc.h"
#include "platform/rtc/trtc/SyntheticTrtcCloud.h"

#include <mutex>

namespace {

std::mutex &instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

synthrtc::SyntheticTrtcCloud *&instance()
{
    static synthrtc::SyntheticTrtcCloud *cloud = nullptr;
    return cloud;
}

} // namespace

extern "C" ITRTCCloud *getTRTCShareInstance()
{
    // The synthetic back-end, or the live one by setting; a develop run may script synthetic members in a file.
    static std::once_flag scenarioLoaded;
    std::call_once(scenarioLoaded, [] { synthrtc::loadScenarioFromEnvironment(); });
    std::lock_guard<std::mutex> guard(instanceMutex());
    if (instance() == nullptr)
        instance() = new synthrtc::SyntheticTrtcCloud;
    return instance();
}

extern "C" void destroyTRTCShareInstance()
{
    synthrtc::SyntheticTrtcCloud *cloud = nullptr;
    {
        std::lock_guard<std::mutex> guard(instanceMutex());
        cloud = instance();
        instance() = nullptr;
    }
    // Its destructor stops the event and frame threads before it returns.
    delete cloud;
}

synthrtc::SyntheticRtcController *synthrtc::trtcController()
{
    std::lock_guard<std::mutex> guard(instanceMutex());
    return instance();
}
