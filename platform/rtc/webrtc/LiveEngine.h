// What a vendor-shaped engine asks of the live media back-end, and where it gets one: the back-end
// (GStreamer and WebRTC) is a plugin beside the program, loaded when the first live engine is made.
#pragma once

#include "platform/rtc/webrtc/LiveDeviceTest.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "platform/rtc/webrtc/LiveMediaListener.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace liveRtc {

class LiveBridgeTarget;

// What the periodic reports of an engine are made of.
struct LiveSnapshot
{
    LiveStats stats;
    double appCpuPercent = 0;
    double totalCpuPercent = 0;
    std::vector<std::pair<uint32_t, int>> levels; // latest 0-255 level per uid; uid 0 is the own microphone
};

class LiveEngine
{
public:
    virtual ~LiveEngine() = default;

    // Hands the target the device lists and starts watching for devices coming and going.
    virtual void publishDevices() = 0;
    virtual void selectDevice(int kind, const std::string &id) = 0;
    virtual void join(const std::string &channel, const std::string &key, uint32_t uid, uint64_t generation) = 0;
    virtual void leave() = 0;
    virtual void setLocalVideo(bool on) = 0;
    virtual void setLocalAudio(bool on) = 0;
    virtual void setPeerVideo(uint32_t uid, bool muted) = 0;
    virtual void setPeerAudio(uint32_t uid, bool muted) = 0;
    // The device checks on the chosen devices (file: the sound the speaker check plays). While the
    // own stream is sent, the camera check shows its pictures rather than opening the camera twice.
    virtual bool startDeviceCheck(LiveDeviceTest::Check check, const std::string &file, std::string *error) = 0;
    virtual void stopDeviceCheck(LiveDeviceTest::Check check) = 0;
    virtual bool deviceCheckRunning(LiveDeviceTest::Check check) const = 0;
    // 0-255, as the volume reports.
    virtual int deviceCheckLevel(LiveDeviceTest::Check check) const = 0;
    virtual LiveSnapshot snapshot() = 0;
    virtual SourceKind source() const = 0;
};

// The target must outlive the engine.
using LiveEngineFactory = std::unique_ptr<LiveEngine> (*)(LiveBridgeTarget &target, const LiveMediaConfig &config);

// Called by the back-end's code when it is linked or loaded.
bool registerLiveEngineFactory(LiveEngineFactory factory);

// A live engine from the back-end, loading its plugin (kLiveMediaPlugin in the program's folder) the
// first time; null, with the reason in *error, when the plugin cannot be loaded. A failed load is not
// retried.
std::unique_ptr<LiveEngine> createLiveEngine(
    LiveBridgeTarget &target, const LiveMediaConfig &config, std::string *error);

constexpr const char *kLiveMediaPlugin = "pelto_livemedia";

// Tests: the folder the plugin is looked for in, in place of the program's; forgets a failed load.
void setLiveMediaPluginDirForTesting(const std::string &dir);

} // namespace liveRtc
