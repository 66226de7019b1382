// What a vendor-shaped engine gives the shared live bridge: its event thread, and the vendor's form of
// each event. The bridge has already dropped events of a join that a leave overtook.
#pragma once

#include "platform/rtc/webrtc/LiveDevice.h"
#include "platform/rtc/webrtc/LiveMediaListener.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace liveRtc {

class LiveBridgeTarget
{
public:
    virtual ~LiveBridgeTarget() = default;

    // Queues fn to the engine's event thread.
    virtual void postToEvents(std::function<void()> fn) = 0;
    // Before the engine is handed out: the device lists by kind (1 speaker, 2 microphone, 3 camera).
    virtual void setLiveDevices(int kind, const std::vector<LiveDevice> &devices) = 0;

    // On the event thread.
    virtual void liveJoined(uint64_t generation) = 0;
    virtual void liveRejoined() = 0;
    // keyRefused: the media server turned the channel key down; else it refused or could not be reached.
    virtual void liveJoinFailed(bool keyRefused, const std::string &reason) = 0;
    virtual void liveRemoteJoined(uint32_t uid) = 0;
    virtual void liveRemoteLeft(uint32_t uid, LeaveReason reason) = 0;
    virtual void liveConnectionLost() = 0;
    virtual void liveLocalMediaFailed() = 0;

    // On the device monitor's thread: a device came or went after the lists were set.
    virtual void liveDeviceChanged(const LiveDevice &device, bool added) = 0;
    // On a media thread; the planes are valid only during the call.
    virtual void liveFrame(uint32_t uid, bool local, const LiveVideoFrame &frame) = 0;
};

} // namespace liveRtc
