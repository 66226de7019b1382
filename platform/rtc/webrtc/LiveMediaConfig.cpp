/*
 * Keeps the one process-wide live media configuration behind a mutex and decides from it whether
 * the live or the synthetic back-end is used. The first access fills it from the environment;
 * later calls replace it whole or only its server address. Readers get a copy, so a change reaches
 * them only when they ask again.
 */
#include "platform/rtc/webrtc/LiveMediaConfig.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace liveRtc {

namespace {

std::mutex &configMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to the shared object, so the caller must hold configMutex for as long as it
// uses it. The environment is read, and its warning printed, on the first call only.
LiveMediaConfig &storedConfig()
{
    static LiveMediaConfig config = [] {
        std::string warning;
        LiveMediaConfig fromEnv = configFromEnvironment(&warning);
        if (!warning.empty())
            std::fprintf(stderr, "<rtc> live media: %s\n", warning.c_str());
        return fromEnv;
    }();
    return config;
}

// An unset variable and an empty one look the same to the callers.
std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

LiveMediaConfig liveMediaConfig()
{
    std::lock_guard<std::mutex> guard(configMutex());
    return storedConfig();
}

void setLiveMediaConfig(const LiveMediaConfig &config)
{
    std::lock_guard<std::mutex> guard(configMutex());
    storedConfig() = config;
}

void setMediaServer(const std::string &url)
{
    std::lock_guard<std::mutex> guard(configMutex());
    storedConfig().serverUrl = url;
}

// A forced back-end outranks the server address: with forcedSynthetic set, a named server changes
// nothing, and with enabled set none is needed.
bool wantsLive(const LiveMediaConfig &config)
{
    return config.enabled || (!config.forcedSynthetic && !config.serverUrl.empty());
}

// Tests the flags in the order of wantsLive; change both together or the log will contradict the
// choice.
std::string backendChoice(const LiveMediaConfig &config)
{
    if (config.enabled)
        return "live (PELTO_RTC_BACKEND)";
    if (config.forcedSynthetic)
        return "synthetic (PELTO_RTC_BACKEND)";
    return config.serverUrl.empty() ? "synthetic (no media server named)" : "live (a media server is named)";
}

LiveMediaConfig configFromEnvironment(std::string *warning)
{
    LiveMediaConfig config;
    const std::string backend = env("PELTO_RTC_BACKEND");
    config.enabled = backend == "webrtc";
    config.forcedSynthetic = backend == "synthetic";
    // An unknown value leaves both force flags false, so the server address decides.
    if (!backend.empty() && backend != "webrtc" && backend != "synthetic" && warning != nullptr)
        *warning = "unknown PELTO_RTC_BACKEND \"" + backend + "\", the class's media server decides";
    config.serverUrl = env("PELTO_MEDIA_SERVER");
    const std::string source = env("PELTO_MEDIA_SOURCE");
    if (source == "testpattern")
        config.source = SourceKind::TestPattern;
    else if (!source.empty() && source != "devices" && warning != nullptr)
        *warning = "unknown PELTO_MEDIA_SOURCE \"" + source + "\", the devices are used";
    config.iceAddress = env("PELTO_MEDIA_ICE_ADDRESS");
    // Only the exact value "0" turns playout off; unset, empty or "false" leaves it on.
    config.playout = env("PELTO_MEDIA_PLAYOUT") != "0";
    return config;
}

} // namespace liveRtc
