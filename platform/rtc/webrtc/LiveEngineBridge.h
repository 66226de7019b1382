// The part of the live media back-end that every vendor-shaped engine shares: it owns the session,
// keeps the join generation, the members present, their latest levels and the measured statistics,
// watches the devices, and hands each event to the engine's target in the engine's own threads.
#pragma once

#include "platform/rtc/webrtc/LiveBridgeTarget.h"
#include "platform/rtc/webrtc/LiveDeviceTest.h"
#include "platform/rtc/webrtc/LiveEngine.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "platform/rtc/webrtc/LiveMediaListener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace liveRtc {

class LiveDeviceMonitor;
class LiveMediaSession;

class LiveEngineBridge final : public LiveEngine, public LiveMediaListener
{
public:
    // The target must outlive the bridge.
    LiveEngineBridge(LiveBridgeTarget &target, const LiveMediaConfig &config);
    // Stops the device monitor, the session's thread and pipelines: afterwards nothing reaches the target.
    ~LiveEngineBridge() override;

    // Hands the target the device lists and starts watching for devices coming and going.
    void publishDevices() override;
    void selectDevice(int kind, const std::string &id) override;

    void join(const std::string &channel, const std::string &key, uint32_t uid, uint64_t generation) override;
    void leave() override;
    void setLocalVideo(bool on) override;
    void setLocalAudio(bool on) override;
    void setPeerVideo(uint32_t uid, bool muted) override;
    void setPeerAudio(uint32_t uid, bool muted) override;

    // The device checks on the chosen devices (file: the sound the speaker check plays). While the
    // own stream is sent, the camera check shows its pictures rather than opening the camera twice.
    bool startDeviceCheck(LiveDeviceTest::Check check, const std::string &file, std::string *error) override;
    void stopDeviceCheck(LiveDeviceTest::Check check) override;
    bool deviceCheckRunning(LiveDeviceTest::Check check) const override { return m_deviceTest.isRunning(check); }
    // 0-255, as the volume reports.
    int deviceCheckLevel(LiveDeviceTest::Check check) const override;

    LiveSnapshot snapshot() override;
    SourceKind source() const override { return m_config.source; }

    // LiveMediaListener
    void onLiveJoined(bool rejoined) override;
    void onLiveJoinFailed(int code, const std::string &reason) override;
    void onLiveRemoteJoined(uint32_t uid) override;
    void onLiveRemoteLeft(uint32_t uid, LeaveReason reason) override;
    void onLiveConnectionLost() override;
    void onLiveLocalFrame(const LiveVideoFrame &frame) override;
    void onLiveRemoteFrame(uint32_t uid, const LiveVideoFrame &frame) override;
    void onLiveAudioLevel(uint32_t uid, int level) override;
    void onLiveStats(const LiveStats &stats) override;
    void onLiveMediaError(const std::string &error) override;

    // The media server's code for a refused pin.
    static constexpr int kRefusedPin = 433;

private:
    // Runs fn on the event thread unless a leave or another join came in between.
    void postIfCurrent(std::function<void()> fn);

    LiveBridgeTarget &m_target;
    LiveMediaConfig m_config;
    std::unique_ptr<LiveDeviceMonitor> m_monitor;
    std::unique_ptr<LiveMediaSession> m_session;
    LiveDeviceTest m_deviceTest;

    std::mutex m_mutex;
    uint64_t m_generation = 0;
    bool m_inChannel = false; // joined or joining
    // Asked before the first join made the session; applied when it is made.
    bool m_localVideo = true;
    bool m_localAudio = true;
    std::set<uint32_t> m_remotes;
    std::map<uint32_t, int> m_levels;
    LiveStats m_stats;
    double m_appCpuPercent = 0;
    double m_totalCpuPercent = 0;
};

} // namespace liveRtc
