#include "platform/rtc/webrtc/LiveEngineBridge.h"

#include "platform/rtc/webrtc/CpuUsage.h"
#include "platform/rtc/webrtc/LiveDeviceMonitor.h"
#include "platform/rtc/webrtc/LiveMediaSession.h"

#include <cstdio>

namespace liveRtc {

LiveEngineBridge::LiveEngineBridge(LiveBridgeTarget &target, const LiveMediaConfig &config)
    : m_target(target)
    , m_config(config)
{ }

LiveEngineBridge::~LiveEngineBridge()
{
    m_monitor.reset();
    m_session.reset();
}

void LiveEngineBridge::publishDevices()
{
    m_monitor = std::make_unique<LiveDeviceMonitor>(
        m_config.source, [this](const LiveDevice &device, bool added) { m_target.liveDeviceChanged(device, added); });
    std::vector<LiveDevice> lists[3];
    for (const LiveDevice &device : m_monitor->start()) {
        if (device.kind >= 1 && device.kind <= 3)
            lists[device.kind - 1].push_back(device);
    }
    for (int kind = 1; kind <= 3; ++kind)
        m_target.setLiveDevices(kind, lists[kind - 1]);
}

void LiveEngineBridge::selectDevice(int kind, const std::string &id)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_config.source == SourceKind::TestPattern && kind != 1)
        return;
    if (kind == 3)
        m_config.cameraId = id;
    else if (kind == 2)
        m_config.microphoneId = id;
    else if (kind == 1)
        m_config.speakerId = id;
}

void LiveEngineBridge::join(const std::string &channel, const std::string &key, uint32_t uid, uint64_t generation)
{
    LiveMediaConfig config;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_generation = generation;
        m_remotes.clear();
        m_levels.clear();
        m_stats = LiveStats();
        // The class information may have named another media server since the engine was made.
        const std::string server = liveMediaConfig().serverUrl;
        if (!server.empty())
            m_config.serverUrl = server;
        config = m_config;
    }
    if (!m_session)
        m_session = std::make_unique<LiveMediaSession>(config, this);
    if (config.source == SourceKind::TestPattern)
        std::fprintf(stderr, "<rtc> live media sends a test pattern and a tone (setting), not the devices\n");
    m_session->join(channel, key, uid);
}

void LiveEngineBridge::leave()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_generation;
        m_remotes.clear();
        m_levels.clear();
    }
    if (m_session)
        m_session->leave();
}

void LiveEngineBridge::setLocalVideo(bool on)
{
    if (m_session)
        m_session->setLocalVideo(on);
}

void LiveEngineBridge::setLocalAudio(bool on)
{
    if (m_session)
        m_session->setLocalAudio(on);
}

void LiveEngineBridge::setPeerVideo(uint32_t uid, bool muted)
{
    if (m_session)
        m_session->setRemoteVideo(uid, !muted);
}

void LiveEngineBridge::setPeerAudio(uint32_t uid, bool muted)
{
    if (m_session)
        m_session->setRemoteAudio(uid, !muted);
}

LiveSnapshot LiveEngineBridge::snapshot()
{
    LiveSnapshot out;
    std::lock_guard<std::mutex> guard(m_mutex);
    out.stats = m_stats;
    out.appCpuPercent = m_appCpuPercent;
    out.totalCpuPercent = m_totalCpuPercent;
    for (const auto &entry : m_levels)
        out.levels.emplace_back(entry.first, entry.second);
    return out;
}

void LiveEngineBridge::postIfCurrent(std::function<void()> fn)
{
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        generation = m_generation;
    }
    m_target.postToEvents([this, generation, fn = std::move(fn)] {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (generation != m_generation)
                return;
        }
        fn();
    });
}

// --- From the session (its worker thread) ------------------------------------------------------

void LiveEngineBridge::onLiveJoined(bool rejoined)
{
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        generation = m_generation;
    }
    postIfCurrent([this, generation, rejoined] {
        if (rejoined)
            m_target.liveRejoined();
        else
            m_target.liveJoined(generation);
    });
}

void LiveEngineBridge::onLiveJoinFailed(int code, const std::string &reason)
{
    std::fprintf(stderr, "<rtc> live media join failed: %d %s\n", code, reason.c_str());
    postIfCurrent([this, code, reason] { m_target.liveJoinFailed(code == kRefusedPin, reason); });
}

void LiveEngineBridge::onLiveRemoteJoined(uint32_t uid)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_remotes.insert(uid);
    }
    postIfCurrent([this, uid] { m_target.liveRemoteJoined(uid); });
}

void LiveEngineBridge::onLiveRemoteLeft(uint32_t uid, LeaveReason reason)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_remotes.erase(uid);
        m_levels.erase(uid);
        m_stats.remotes.erase(uid);
    }
    postIfCurrent([this, uid, reason] { m_target.liveRemoteLeft(uid, reason); });
}

void LiveEngineBridge::onLiveConnectionLost()
{
    postIfCurrent([this] { m_target.liveConnectionLost(); });
}

void LiveEngineBridge::onLiveLocalFrame(const LiveVideoFrame &frame)
{
    m_target.liveFrame(0, true, frame);
}

void LiveEngineBridge::onLiveRemoteFrame(uint32_t uid, const LiveVideoFrame &frame)
{
    m_target.liveFrame(uid, false, frame);
}

void LiveEngineBridge::onLiveAudioLevel(uint32_t uid, int level)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (uid == 0 || m_remotes.count(uid) != 0)
        m_levels[uid] = level;
}

void LiveEngineBridge::onLiveStats(const LiveStats &stats)
{
    const CpuShares cpu = sampleCpu();
    std::lock_guard<std::mutex> guard(m_mutex);
    m_stats = stats;
    // Members that left since the measurement started are not reported again.
    for (auto it = m_stats.remotes.begin(); it != m_stats.remotes.end();)
        it = m_remotes.count(it->first) != 0 ? std::next(it) : m_stats.remotes.erase(it);
    m_appCpuPercent = cpu.processPercent;
    m_totalCpuPercent = cpu.totalPercent;
}

void LiveEngineBridge::onLiveMediaError(const std::string &error)
{
    std::fprintf(stderr, "<rtc> live media: %s\n", error.c_str());
    m_target.postToEvents([this] { m_target.liveLocalMediaFailed(); });
}

} // namespace liveRtc
