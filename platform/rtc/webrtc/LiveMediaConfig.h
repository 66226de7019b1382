// Where the live media back-end sends and takes its media: the media server, the sources, the ICE address.
#pragma once

#include <string>

namespace liveRtc {

enum class SourceKind
{
    Devices, // camera and microphone found on the machine
    TestPattern, // a generated picture and a tone, for machines without devices
};

struct LiveMediaConfig
{
    bool enabled = false; // true: live whatever the class names (PELTO_RTC_BACKEND=webrtc, tests)
    bool forcedSynthetic = false; // true: synthetic whatever the class names (PELTO_RTC_BACKEND=synthetic)
    std::string serverUrl; // the media server's HTTP API, e.g. "http://10.0.0.5:8088/janus"
    SourceKind source = SourceKind::Devices;
    std::string cameraId; // empty: the first camera found
    std::string microphoneId;
    std::string speakerId;
    bool playout = true; // false: received audio is measured but not played (tests, benchmarks)
    std::string iceAddress; // when set, the only local address ICE gathers on
    int width = 320;
    int height = 240;
    int fps = 15;
    int keepAliveMs = 0; // period of the media server keep-alive; 0: the room client's default
};

// The configuration new engines use. Read once from the environment (PELTO_RTC_BACKEND=webrtc or
// synthetic to force a back-end, PELTO_MEDIA_SERVER, PELTO_MEDIA_SOURCE=devices|testpattern, PELTO_MEDIA_ICE_ADDRESS,
// PELTO_MEDIA_PLAYOUT=0); the program may override it before the class joins.
LiveMediaConfig liveMediaConfig();
void setLiveMediaConfig(const LiveMediaConfig &config);
// The media server named by the class information replaces the configured one for later joins.
void setMediaServer(const std::string &url);

// Whether an engine made or joining now goes live: when forced, else when a media server is named.
bool wantsLive(const LiveMediaConfig &config);
// Which back-end wantsLive picks and why, for the log.
std::string backendChoice(const LiveMediaConfig &config);

// Reads the environment variables above; unknown values leave the defaults and say so in *warning.
LiveMediaConfig configFromEnvironment(std::string *warning);

} // namespace liveRtc
