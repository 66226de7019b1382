#include "tests/rtc/livepeer/LivePeer.h"

#include "platform/rtc/webrtc/LivePattern.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

extern "C" agora::rtc::IRtcEngine *createAgoraRtcEngine();

using namespace agora::rtc;

namespace {

uint32_t nowStamp()
{
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                        .count());
}

} // namespace

LivePeer::LivePeer()
{
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &LivePeer::readCommand);
}

LivePeer::~LivePeer()
{
    if (m_media != nullptr) {
        m_media->registerVideoFrameObserver(nullptr);
        m_media->release();
    }
    if (m_engine != nullptr)
        m_engine->release(true);
}

bool LivePeer::start(const std::string &channel, const std::string &key, uint32_t uid, bool receiveOnly)
{
    m_engine = createAgoraRtcEngine();
    RtcEngineContext context;
    context.appId = "00000000000000000000000000000001";
    context.eventHandler = this;
    if (m_engine->initialize(context) != 0)
        return false;
    void *media = nullptr;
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

void LivePeer::setParameter(const char *json)
{
    void *parameter = nullptr;
    if (m_engine->queryInterface(AGORA_IID_RTC_ENGINE_PARAMETER, &parameter) != 0 || parameter == nullptr)
        return;
    auto *p = static_cast<IRtcEngineParameter *>(parameter);
    p->setParameters(json);
    p->release();
}

void LivePeer::readCommand()
{
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
    if (n <= 0) {
        m_stdin->setEnabled(false);
        return;
    }
    const std::string text(buffer, size_t(n));
    if (text.find("video off") != std::string::npos)
        setParameter(R"({"rtc.video.mute_me":true})");
    if (text.find("video on") != std::string::npos)
        setParameter(R"({"rtc.video.mute_me":false})");
    if (text.find("audio off") != std::string::npos)
        setParameter(R"({"rtc.audio.mute_me":true})");
    if (text.find("audio on") != std::string::npos)
        setParameter(R"({"rtc.audio.mute_me":false})");
    if (text.find("leave") != std::string::npos)
        m_engine->leaveChannel();
    if (text.find("quit") != std::string::npos)
        QCoreApplication::quit();
    say("ok");
}

void LivePeer::say(const std::string &line)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void LivePeer::onError(int err, const char *)
{
    say("error " + std::to_string(err));
}

void LivePeer::onJoinChannelSuccess(const char *, uid_t, int)
{
    say("joined");
}

void LivePeer::onRejoinChannelSuccess(const char *, uid_t, int)
{
    say("rejoined");
}

void LivePeer::onUserJoined(uid_t uid, int)
{
    say("user-joined " + std::to_string(uid));
}

void LivePeer::onUserOffline(uid_t uid, USER_OFFLINE_REASON_TYPE reason)
{
    say("user-offline " + std::to_string(uid) + " " + std::to_string(int(reason)));
}

void LivePeer::onConnectionLost()
{
    say("lost");
}

void LivePeer::onRtcStats(const RtcStats &stats)
{
    int kbps;
    int fps;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        kbps = m_sentKbps;
        fps = m_sentFps;
    }
    char line[128];
    std::snprintf(line, sizeof line, "stats %d %d %d %.1f", kbps, fps, stats.gatewayRtt, stats.cpuAppUsage);
    say(line);
}

void LivePeer::onLocalVideoStats(const LocalVideoStats &stats)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_sentKbps = stats.sentBitrate;
    m_sentFps = stats.sentFrameRate;
}

void LivePeer::onRemoteVideoStats(const RemoteVideoStats &stats)
{
    say("remote " + std::to_string(stats.uid) + " " + std::to_string(stats.receivedBitrate) + " "
        + std::to_string(stats.receivedFrameRate));
}

void LivePeer::onAudioVolumeIndication(const AudioVolumeInfo *speakers, unsigned int speakerNumber, int)
{
    for (unsigned i = 0; i < speakerNumber; ++i) {
        if (speakers[i].uid != 0)
            say("level " + std::to_string(speakers[i].uid) + " " + std::to_string(speakers[i].volume));
    }
}

bool LivePeer::onCaptureVideoFrame(VideoFrame &)
{
    return true;
}

bool LivePeer::onRenderVideoFrame(unsigned int uid, VideoFrame &frame)
{
    const uint32_t received = nowStamp();
    const synthrtc::I420Planes planes {static_cast<uint8_t *>(frame.yBuffer), static_cast<uint8_t *>(frame.uBuffer),
        static_cast<uint8_t *>(frame.vBuffer), frame.yStride, frame.uStride, frame.vStride};
    const bool pattern = liveRtc::showsPatternOf(planes, frame.width, frame.height, uid);
    const std::optional<uint32_t> stamp = liveRtc::readStamp(planes, frame.width, frame.height);
    const int64_t latency = stamp ? liveRtc::stampDistance(*stamp, received) : -1;
    uint64_t frames;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Seen &seen = m_seen[uid];
        frames = ++seen.frames;
        const auto now = std::chrono::steady_clock::now();
        if (frames > 1 && now - seen.lastSaid < std::chrono::milliseconds(250))
            return true;
        seen.lastSaid = now;
    }
    say("frame " + std::to_string(uid) + " " + (pattern ? "1" : "0") + " " + std::to_string(latency) + " "
        + std::to_string(frames));
    return true;
}
