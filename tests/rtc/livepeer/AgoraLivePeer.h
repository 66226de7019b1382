// The live test member on an Agora-kind engine.
#pragma once

#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "tests/rtc/livepeer/LivePeer.h"

// One object is the member that LivePeer drives through start() and the stdin commands, and at the
// same time the event handler and frame observer types the engine expects, so callbacks can use
// the members below directly.
class AgoraLivePeer final : public LivePeer,
                            public agora::rtc::IRtcEngineEventHandler,
                            public agora::media::IVideoFrameObserver
{
public:
    AgoraLivePeer() = default;
    ~AgoraLivePeer() override;

    bool start(const std::string &channel, const std::string &key, uint32_t uid, bool receiveOnly) override;

    // agora::rtc::IRtcEngineEventHandler
    void onError(int err, const char *msg) override;
    void onJoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed) override;
    void onRejoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed) override;
    void onUserJoined(agora::rtc::uid_t uid, int elapsed) override;
    void onUserOffline(agora::rtc::uid_t uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason) override;
    void onConnectionLost() override;
    void onRtcStats(const agora::rtc::RtcStats &stats) override;
    void onLocalVideoStats(const agora::rtc::LocalVideoStats &stats) override;
    void onRemoteVideoStats(const agora::rtc::RemoteVideoStats &stats) override;
    void onAudioVolumeIndication(
        const agora::rtc::AudioVolumeInfo *speakers, unsigned int speakerNumber, int totalVolume) override;

    // agora::media::IVideoFrameObserver
    bool onCaptureVideoFrame(VideoFrame &frame) override;
    bool onRenderVideoFrame(unsigned int uid, VideoFrame &frame) override;

protected:
    void setVideo(bool on) override;
    void setAudio(bool on) override;
    void leave() override;

private:
    void setParameter(const char *json);

    // Null from construction on. main() destroys the peer even when start() returned false, so the
    // destructor has to cope with an engine that was never made.
    agora::rtc::IRtcEngine *m_engine = nullptr;
    agora::media::IMediaEngine *m_media = nullptr;
    // A lock apart from LivePeer::m_mutex, which is private to the base class and covers the
    // per-member frame counts there.
    std::mutex m_statsMutex;
    // Starts at 0, like the frame rate below, so a reader finds a defined value before the first
    // store.
    int m_sentKbps = 0;
    int m_sentFps = 0;
};
