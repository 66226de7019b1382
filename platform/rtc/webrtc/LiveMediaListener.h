// What the live media back-end reports to the engine that owns it. Called on the back-end's worker
// thread or on media threads, never on the caller's; implementations copy and hand over.
#pragma once

#include "platform/rtc/webrtc/WebRtcPeer.h"

#include <cstdint>
#include <map>
#include <string>

namespace liveRtc {

struct RemoteMediaStats
{
    int receivedKbps = 0;
    int receivedFps = 0;
    int width = 0;
    int height = 0;
    double lossPercent = 0;
};

struct LiveStats
{
    int sentKbps = 0;
    int sentFps = 0;
    int receivedKbps = 0;
    double upLossPercent = 0;
    double downLossPercent = 0;
    int rttMs = 0;
    std::map<uint32_t, RemoteMediaStats> remotes;
};

enum class LeaveReason
{
    Quit, // the member left the room
    Dropped, // the member's connection timed out at the media server
};

class LiveMediaListener
{
public:
    virtual ~LiveMediaListener() = default;
    virtual void onLiveJoined(bool rejoined) = 0;
    // code: the media server's error code, or -1 when it could not be reached.
    virtual void onLiveJoinFailed(int code, const std::string &reason) = 0;
    virtual void onLiveRemoteJoined(uint32_t uid) = 0;
    virtual void onLiveRemoteLeft(uint32_t uid, LeaveReason reason) = 0;
    virtual void onLiveConnectionLost() = 0;
    virtual void onLiveLocalFrame(const LiveVideoFrame &frame) = 0;
    virtual void onLiveRemoteFrame(uint32_t uid, const LiveVideoFrame &frame) = 0;
    // uid 0: the own microphone.
    virtual void onLiveAudioLevel(uint32_t uid, int level) = 0;
    virtual void onLiveStats(const LiveStats &stats) = 0;
    virtual void onLiveMediaError(const std::string &error) = 0;
};

} // namespace liveRtc
