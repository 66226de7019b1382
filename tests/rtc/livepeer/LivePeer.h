// A class member in a process of its own for the live media tests and the benchmark: an Agora-kind
// engine on the live back-end that joins a channel and reports what it sees, one line per event.
#pragma once

#include "platform/rtc/agora/IAgoraRtcEngine.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class QSocketNotifier;

// Lines on stdout:
//   joined | rejoined | lost | error <code> | user-joined <uid> | user-offline <uid> <reason>
//   frame <uid> <pattern 0|1> <latency ms or -1> <frames so far>   (at most every 250 ms per member)
//   level <uid> <0-255>                                            (remote members, every report)
//   stats <sent kbps> <sent fps> <rtt ms> <app cpu %>
//   remote <uid> <received kbps> <received fps>
// Commands on stdin: "video off", "video on", "audio off", "audio on", "leave", "quit".
class LivePeer final : public QObject,
                       public agora::rtc::IRtcEngineEventHandler,
                       public agora::media::IVideoFrameObserver
{
    Q_OBJECT

public:
    LivePeer();
    ~LivePeer() override;

    // receiveOnly: joins with camera and microphone muted, as a pure viewer.
    bool start(const std::string &channel, const std::string &key, uint32_t uid, bool receiveOnly);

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

private:
    void readCommand();
    void setParameter(const char *json);
    static void say(const std::string &line);

    agora::rtc::IRtcEngine *m_engine = nullptr;
    agora::media::IMediaEngine *m_media = nullptr;
    QSocketNotifier *m_stdin = nullptr;
    std::mutex m_mutex;
    struct Seen
    {
        uint64_t frames = 0;
        std::chrono::steady_clock::time_point lastSaid;
    };
    std::map<uint32_t, Seen> m_seen;
    int m_sentKbps = 0;
    int m_sentFps = 0;
};
