#include "platform/rtc/agora/LiveAgoraBridge.h"

#include "platform/rtc/agora/SyntheticAgoraEngine.h"
#include "platform/rtc/webrtc/CpuUsage.h"
#include "platform/rtc/webrtc/LiveDevices.h"
#include "platform/rtc/webrtc/LiveMediaSession.h"

#include <cstdio>

using namespace agora::rtc;

namespace synthrtc {

namespace {

// The vendor's codes for a refused channel key and a refused join.
constexpr int kErrInvalidChannelKey = 109;
constexpr int kErrJoinRefused = 17;

} // namespace

LiveAgoraBridge::LiveAgoraBridge(SyntheticAgoraEngine &engine, const liveRtc::LiveMediaConfig &config)
    : m_engine(engine)
    , m_config(config)
{
}

LiveAgoraBridge::~LiveAgoraBridge()
{
    m_session.reset();
}

void LiveAgoraBridge::publishDevices()
{
    std::vector<DeviceRecord> lists[3];
    for (const liveRtc::LiveDevice &device : liveRtc::listDevices(m_config.source)) {
        if (device.kind >= 1 && device.kind <= 3)
            lists[device.kind - 1].push_back({device.id, device.name});
    }
    for (int kind = 1; kind <= 3; ++kind)
        m_engine.setDeviceList(DeviceKind(kind), lists[kind - 1]);
}

void LiveAgoraBridge::selectDevice(int kind, const std::string &id)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_config.source == liveRtc::SourceKind::TestPattern)
        return;
    if (kind == int(DeviceKind::Camera))
        m_config.cameraId = id;
    else if (kind == int(DeviceKind::Microphone))
        m_config.microphoneId = id;
    else if (kind == int(DeviceKind::Speaker))
        m_config.speakerId = id;
}

void LiveAgoraBridge::join(const std::string &channel, const std::string &key, uint32_t uid, uint64_t generation)
{
    liveRtc::LiveMediaConfig config;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_generation = generation;
        m_remotes.clear();
        m_levels.clear();
        // The class information may have named another media server since the engine was made.
        const std::string server = liveRtc::liveMediaConfig().serverUrl;
        if (!server.empty())
            m_config.serverUrl = server;
        config = m_config;
    }
    if (!m_session)
        m_session = std::make_unique<liveRtc::LiveMediaSession>(config, this);
    if (config.source == liveRtc::SourceKind::TestPattern)
        std::fprintf(stderr, "<rtc> live media sends a test pattern and a tone (setting), not the devices\n");
    m_session->join(channel, key, uid);
}

void LiveAgoraBridge::leave()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_generation;
        m_remotes.clear();
    }
    if (m_session)
        m_session->leave();
}

void LiveAgoraBridge::setLocalVideo(bool on)
{
    if (m_session)
        m_session->setLocalVideo(on);
}

void LiveAgoraBridge::setLocalAudio(bool on)
{
    if (m_session)
        m_session->setLocalAudio(on);
}

void LiveAgoraBridge::setPeerVideo(uint32_t uid, bool muted)
{
    if (m_session)
        m_session->setRemoteVideo(uid, !muted);
}

void LiveAgoraBridge::setPeerAudio(uint32_t uid, bool muted)
{
    if (m_session)
        m_session->setRemoteAudio(uid, !muted);
}

// --- From the session (its worker thread) ------------------------------------------------------

void LiveAgoraBridge::onLiveJoined(bool rejoined)
{
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        generation = m_generation;
    }
    m_engine.post(0, [this, generation, rejoined] {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (generation != m_generation)
                return;
        }
        if (rejoined)
            m_engine.liveRejoined();
        else
            m_engine.liveJoined(generation);
    });
}

void LiveAgoraBridge::onLiveJoinFailed(int code, const std::string &reason)
{
    std::fprintf(stderr, "<rtc> live media join failed: %d %s\n", code, reason.c_str());
    const int error = code == 433 ? kErrInvalidChannelKey : kErrJoinRefused;
    m_engine.post(0, [this, error, reason] { m_engine.liveError(error, reason); });
}

void LiveAgoraBridge::onLiveRemoteJoined(uint32_t uid)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_remotes.insert(uid);
    }
    m_engine.post(0, [this, uid] { m_engine.liveRemoteJoined(uid); });
}

void LiveAgoraBridge::onLiveRemoteLeft(uint32_t uid, liveRtc::LeaveReason reason)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_remotes.erase(uid);
        m_levels.erase(uid);
        m_stats.remotes.erase(uid);
    }
    const auto why = reason == liveRtc::LeaveReason::Quit ? USER_OFFLINE_QUIT : USER_OFFLINE_DROPPED;
    m_engine.post(0, [this, uid, why] { m_engine.liveRemoteLeft(uid, why); });
}

void LiveAgoraBridge::onLiveConnectionLost()
{
    m_engine.post(0, [this] { m_engine.liveConnectionLost(); });
}

void LiveAgoraBridge::onLiveLocalFrame(const liveRtc::LiveVideoFrame &frame)
{
    m_engine.liveFrame(0, true, frame);
}

void LiveAgoraBridge::onLiveRemoteFrame(uint32_t uid, const liveRtc::LiveVideoFrame &frame)
{
    m_engine.liveFrame(uid, false, frame);
}

void LiveAgoraBridge::onLiveAudioLevel(uint32_t uid, int level)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (uid == 0 || m_remotes.count(uid) != 0)
        m_levels[uid] = level;
}

void LiveAgoraBridge::onLiveStats(const liveRtc::LiveStats &stats)
{
    const liveRtc::CpuShares cpu = liveRtc::sampleCpu();
    std::lock_guard<std::mutex> guard(m_mutex);
    m_stats = stats;
    m_appCpuPercent = cpu.processPercent;
    m_totalCpuPercent = cpu.totalPercent;
}

void LiveAgoraBridge::onLiveMediaError(const std::string &error)
{
    std::fprintf(stderr, "<rtc> live media: %s\n", error.c_str());
    m_engine.post(0, [this] { m_engine.liveLocalMediaFailed(); });
}

// --- Reports (event thread) ------------------------------------------------------------------

void LiveAgoraBridge::emitPeriodicReports()
{
    liveRtc::LiveStats stats;
    StatsReport report;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        stats = m_stats;
        report.appCpuPercent = m_appCpuPercent;
        report.totalCpuPercent = m_totalCpuPercent;
    }
    report.rttMs = stats.rttMs;
    report.sentBitrateKbps = stats.sentKbps;
    report.sentFrameRate = stats.sentFps;
    report.upLossPercent = stats.upLossPercent;
    report.downLossPercent = stats.downLossPercent;
    std::vector<std::pair<uint32_t, RemoteVideoStats>> remotes;
    for (const auto &entry : stats.remotes) {
        RemoteVideoStats video;
        video.uid = entry.first;
        video.width = entry.second.width;
        video.height = entry.second.height;
        video.receivedBitrate = entry.second.receivedKbps;
        video.receivedFrameRate = entry.second.receivedFps;
        video.delay = stats.rttMs / 2;
        remotes.emplace_back(entry.first, video);
    }
    m_engine.liveReports(report, remotes);
}

void LiveAgoraBridge::emitVolumes()
{
    std::vector<std::pair<uint32_t, int>> speakers;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const auto &entry : m_levels)
            speakers.emplace_back(entry.first, entry.second);
    }
    m_engine.liveVolumes(speakers);
}

} // namespace synthrtc
