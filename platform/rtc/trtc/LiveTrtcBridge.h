// Puts the live media back-end behind the Tencent-kind cloud object: the shared live bridge's room
// entry, members, frames, levels, statistics and device changes reach the cloud's callbacks and
// render callbacks in this vendor's form.
#pragma once

#include "platform/rtc/webrtc/LiveBridgeTarget.h"
#include "platform/rtc/webrtc/LiveEngine.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace synthrtc {

class SyntheticTrtcCloud;

class LiveTrtcBridge final : public liveRtc::LiveBridgeTarget
{
public:
    LiveTrtcBridge(SyntheticTrtcCloud &cloud, const liveRtc::LiveMediaConfig &config);
    // Stops the shared bridge: afterwards nothing reaches the cloud.
    ~LiveTrtcBridge() override;

    // False when the live back-end could not be loaded; the engine then stays synthetic.
    bool hasLive() const { return m_live != nullptr; }
    liveRtc::LiveEngine &live() { return *m_live; }

    // Enters the room: the room number is the channel, the user signature its key.
    void enter(uint32_t roomId, const std::string &userSig, uint32_t uid, uint64_t generation);
    // The camera sends while the preview runs and the video is not muted; the microphone while local audio runs.
    void updateLocalMedia();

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
    SyntheticTrtcCloud &m_cloud;
    std::unique_ptr<liveRtc::LiveEngine> m_live;
    int64_t m_enterStartedMs = 0; // event-thread clock at enterRoom
    std::vector<uint8_t> m_packed; // the frame in the vendor's packed layout; used under the render lock
};

} // namespace synthrtc
