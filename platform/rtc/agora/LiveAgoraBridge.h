// Puts the live media back-end behind the Agora-kind engine: joins, members, frames, levels and
// statistics of the media server reach the engine's handler and frame observer as the vendor's would.
#pragma once

#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "platform/rtc/webrtc/LiveMediaListener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace liveRtc {
class LiveMediaSession;
}

namespace synthrtc {

class SyntheticAgoraEngine;

class LiveAgoraBridge final : public liveRtc::LiveMediaListener
{
public:
    LiveAgoraBridge(SyntheticAgoraEngine &engine, const liveRtc::LiveMediaConfig &config);
    // Stops the session's thread and pipelines: afterwards nothing reaches the engine.
    ~LiveAgoraBridge() override;

    // The device lists the engine offers: the machine's, or the stand-ins the test-pattern setting names.
    void publishDevices();
    void selectDevice(int kind, const std::string &id);

    void join(const std::string &channel, const std::string &key, uint32_t uid, uint64_t generation);
    void leave();
    void setLocalVideo(bool on);
    void setLocalAudio(bool on);
    void setPeerVideo(uint32_t uid, bool muted);
    void setPeerAudio(uint32_t uid, bool muted);

    // Event thread: the measured reports in place of the synthetic ones.
    void emitPeriodicReports();
    void emitVolumes();

    // liveRtc::LiveMediaListener
    void onLiveJoined(bool rejoined) override;
    void onLiveJoinFailed(int code, const std::string &reason) override;
    void onLiveRemoteJoined(uint32_t uid) override;
    void onLiveRemoteLeft(uint32_t uid, liveRtc::LeaveReason reason) override;
    void onLiveConnectionLost() override;
    void onLiveLocalFrame(const liveRtc::LiveVideoFrame &frame) override;
    void onLiveRemoteFrame(uint32_t uid, const liveRtc::LiveVideoFrame &frame) override;
    void onLiveAudioLevel(uint32_t uid, int level) override;
    void onLiveStats(const liveRtc::LiveStats &stats) override;
    void onLiveMediaError(const std::string &error) override;

private:
    SyntheticAgoraEngine &m_engine;
    liveRtc::LiveMediaConfig m_config;
    std::unique_ptr<liveRtc::LiveMediaSession> m_session;

    std::mutex m_mutex;
    uint64_t m_generation = 0;
    std::set<uint32_t> m_remotes;
    std::map<uint32_t, int> m_levels; // latest level per uid; 0 is the own microphone
    liveRtc::LiveStats m_stats;
    double m_appCpuPercent = 0;
    double m_totalCpuPercent = 0;
};

} // namespace synthrtc
