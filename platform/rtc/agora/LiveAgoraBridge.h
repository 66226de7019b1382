// Puts the live media back-end behind the Agora-kind engine: joins, members, frames, levels,
// statistics and device changes of the shared live bridge reach the engine's handler and frame
// observer in this vendor's form.
#pragma once

#include "platform/rtc/webrtc/LiveBridgeTarget.h"
#include "platform/rtc/webrtc/LiveEngine.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace synthrtc {

class SyntheticAgoraEngine;

class LiveAgoraBridge final : public liveRtc::LiveBridgeTarget
{
public:
    LiveAgoraBridge(SyntheticAgoraEngine &engine, const liveRtc::LiveMediaConfig &config);
    // Stops the shared bridge: afterwards nothing reaches the engine.
    ~LiveAgoraBridge() override;

    // False when the live back-end could not be loaded; the engine then stays synthetic.
    bool hasLive() const { return m_live != nullptr; }
    liveRtc::LiveEngine &live() { return *m_live; }

    // Event thread: the measured reports in place of the synthetic ones.
    void emitPeriodicReports();
    void emitVolumes();

    // liveRtc::LiveBridgeTarget
    void postToEvents(std::function<void()> fn) override;
    void setLiveDevices(int kind, const std::vector<liveRtc::LiveDevice> &devices) override;
    void liveJoined(uint64_t generation) override;
    void liveRejoined() override;
    void liveJoinFailed(bool keyRefused, const std::string &reason) override;
    void liveRemoteJoined(uint32_t uid) override;
    void liveRemoteLeft(uint32_t uid, liveRtc::LeaveReason reason) override;
    void liveConnectionLost() override;
    void liveLocalMediaFailed() override;
    void liveDeviceChanged(const liveRtc::LiveDevice &device, bool added) override;
    void liveFrame(uint32_t uid, bool local, const liveRtc::LiveVideoFrame &frame) override;

private:
    SyntheticAgoraEngine &m_engine;
    std::unique_ptr<liveRtc::LiveEngine> m_live;
};

} // namespace synthrtc
