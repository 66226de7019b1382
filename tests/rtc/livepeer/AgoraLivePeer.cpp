/*
 * Joins a real Agora channel as a second participant and reports what happens there as short text
 * lines through say(), each opening with a keyword such as "joined" or "level". start() must come
 * first, since the other controls use the engine it creates. The object is both the engine's event
 * handler and its video frame observer, so results come in through callbacks. Sending figures pass
 * from one callback to another under a mutex.
 */
#include "tests/rtc/livepeer/AgoraLivePeer.h"

#include <cstdio>

extern "C" agora::rtc::IRtcEngine *createAgoraRtcEngine();

using namespace agora::rtc;

// The order matters: frames are stopped first, then the media interface goes, then the engine it
// came from. Releasing with true waits until the engine is done, so no callback reaches a
// destroyed object.
AgoraLivePeer::~AgoraLivePeer()
{
    if (m_media != nullptr) {
        m_media->registerVideoFrameObserver(nullptr);
        m_media->release();
    }
    if (m_engine != nullptr)
        m_engine->release(true);
}

// Everything is set before joining, so a receive-only peer is muted from the start. True means the
// join request was accepted; onJoinChannelSuccess tells when the channel is really entered.
bool AgoraLivePeer::start(const std::string &channel, const std::string &key, uint32_t uid, bool receiveOnly)
{
    m_engine = createAgoraRtcEngine();
    RtcEngineContext context;
    context.appId = "00000000000000000000000000000001";
    context.eventHandler = this;
    if (m_engine->initialize(context) != 0)
        return false;
    void *media = nullptr;
    // Failing to get this interface does not stop the start: the peer still joins, but reports no
    // frames.
    if (m_engine->queryInterface(AGORA_IID_MEDIA_ENGINE, &media) == 0 && media != nullptr) {
        m_media = static_cast<agora::media::IMediaEngine *>(media);
        m_media->registerVideoFrameObserver(this);
    }
    m_engine->enableVideo();
    setParameter(R"({"che.audio.volume_indication":{"interval":200}})");
    if (receiveOnly)
        setParameter(R"({"rtc.video.mute_me":true,"rtc.audio.mute_me":true})");
    m_engine->startPreview();
    return m_engine->joinChannel(key.c_str(), channel.c_str(), nullptr, uid) == 0;
}

// Gets a parameter object for each call and releases it again. If the engine gives none, the
// setting is dropped silently.
void AgoraLivePeer::setParameter(const char *json)
{
    void *parameter = nullptr;
    if (m_engine->queryInterface(AGORA_IID_RTC_ENGINE_PARAMETER, &parameter) != 0 || parameter == nullptr)
        return;
    auto *p = static_cast<IRtcEngineParameter *>(parameter);
    p->setParameters(json);
    p->release();
}

void AgoraLivePeer::setVideo(bool on)
{
    // The engine's switch is a mute, so on maps to false.
    setParameter(on ? R"({"rtc.video.mute_me":false})" : R"({"rtc.video.mute_me":true})");
}

void AgoraLivePeer::setAudio(bool on)
{
    setParameter(on ? R"({"rtc.audio.mute_me":false})" : R"({"rtc.audio.mute_me":true})");
}

void AgoraLivePeer::leave()
{
    m_engine->leaveChannel();
}

void AgoraLivePeer::onError(int err, const char *)
{
    say("error " + std::to_string(err));
}

void AgoraLivePeer::onJoinChannelSuccess(const char *, uid_t, int)
{
    say("joined");
}

void AgoraLivePeer::onRejoinChannelSuccess(const char *, uid_t, int)
{
    say("rejoined");
}

void AgoraLivePeer::onUserJoined(uid_t uid, int)
{
    say("user-joined " + std::to_string(uid));
}

void AgoraLivePeer::onUserOffline(uid_t uid, USER_OFFLINE_REASON_TYPE reason)
{
    say("user-offline " + std::to_string(uid) + " " + std::to_string(int(reason)));
}

void AgoraLivePeer::onConnectionLost()
{
    say("lost");
}

void AgoraLivePeer::onRtcStats(const RtcStats &stats)
{
    int kbps;
    int fps;
    {
        // Copies the figures and lets go of the lock before formatting and reporting.
        std::lock_guard<std::mutex> guard(m_statsMutex);
        kbps = m_sentKbps;
        fps = m_sentFps;
    }
    char line[128];
    std::snprintf(line, sizeof line, "stats %d %d %d %.1f", kbps, fps, stats.gatewayRtt, stats.cpuAppUsage);
    say(line);
}

void AgoraLivePeer::onLocalVideoStats(const LocalVideoStats &stats)
{
    // Only stored here; the next onRtcStats reports them, so its line carries the latest known
    // values.
    std::lock_guard<std::mutex> guard(m_statsMutex);
    m_sentKbps = stats.sentBitrate;
    m_sentFps = stats.sentFrameRate;
}

void AgoraLivePeer::onRemoteVideoStats(const RemoteVideoStats &stats)
{
    say("remote " + std::to_string(stats.uid) + " " + std::to_string(stats.receivedBitrate) + " "
        + std::to_string(stats.receivedFrameRate));
}

void AgoraLivePeer::onAudioVolumeIndication(const AudioVolumeInfo *speakers, unsigned int speakerNumber, int)
{
    for (unsigned i = 0; i < speakerNumber; ++i) {
        // Agora uses uid 0 for the local user, so just the remote speakers are reported.
        if (speakers[i].uid != 0)
            say("level " + std::to_string(speakers[i].uid) + " " + std::to_string(speakers[i].volume));
    }
}

bool AgoraLivePeer::onCaptureVideoFrame(VideoFrame &)
{
    return true;
}

bool AgoraLivePeer::onRenderVideoFrame(unsigned int uid, VideoFrame &frame)
{
    reportFrame(uid, static_cast<const uint8_t *>(frame.yBuffer), static_cast<const uint8_t *>(frame.uBuffer),
        static_cast<const uint8_t *>(frame.vBuffer), frame.yStride, frame.uStride, frame.vStride, frame.width,
        frame.height);
    return true;
}
