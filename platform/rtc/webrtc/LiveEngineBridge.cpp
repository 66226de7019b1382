/*
 * Sits between an engine's target and the media session: commands go down to the session, and the
 * session's reports come back up to the target. A report is first written into the state under
 * m_mutex, then usually posted to the event thread stamped with the current join generation, so
 * that it is dropped if a leave or a new join comes first. Video frames skip that queue and go
 * straight to the target. The session is made by the first join and kept across leaves, while
 * snapshot lets the engine poll levels and statistics instead of receiving them as events.
 */
#include "platform/rtc/webrtc/LiveEngineBridge.h"

#include "platform/rtc/webrtc/CpuUsage.h"
#include "platform/rtc/webrtc/LiveDeviceMonitor.h"
#include "platform/rtc/webrtc/LiveMediaSession.h"

#include <cstdio>

namespace liveRtc {

// Pictures from the camera check are reported as uid 0 and local, just like the own stream in
// onLiveLocalFrame, so the target handles both the same way.
LiveEngineBridge::LiveEngineBridge(LiveBridgeTarget &target, const LiveMediaConfig &config)
    : m_target(target)
    , m_config(config)
    , m_deviceTest([this](const LiveVideoFrame &frame) { m_target.liveFrame(0, true, frame); })
{ }

LiveEngineBridge::~LiveEngineBridge()
{
    m_deviceTest.stopAll();
    m_monitor.reset();
    // The session goes here rather than with the members: m_mutex is declared after m_session and
    // would be destroyed first, while the worker thread can still be in a callback that locks it.
    m_session.reset();
}

void LiveEngineBridge::publishDevices()
{
    m_monitor = std::make_unique<LiveDeviceMonitor>(
        m_config.source, [this](const LiveDevice &device, bool added) { m_target.liveDeviceChanged(device, added); });
    std::vector<LiveDevice> lists[3];
    for (const LiveDevice &device : m_monitor->start()) {
        // The kinds are those of selectDevice: 1 speaker, 2 microphone, 3 camera. Kind k lands in
        // lists[k - 1], and a device of another kind is left out.
        if (device.kind >= 1 && device.kind <= 3)
            lists[device.kind - 1].push_back(device);
    }
    // A kind without devices is handed over too, as an empty list.
    for (int kind = 1; kind <= 3; ++kind)
        m_target.setLiveDevices(kind, lists[kind - 1]);
}

void LiveEngineBridge::selectDevice(int kind, const std::string &id)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // With the test pattern there is no real camera or microphone to choose, so only the speaker
    // id is taken.
    if (m_config.source == SourceKind::TestPattern && kind != 1)
        return;
    if (kind == 3)
        m_config.cameraId = id;
    else if (kind == 2)
        m_config.microphoneId = id;
    else if (kind == 1)
        m_config.speakerId = id;
}

// Resets the per-channel state and takes over the caller's generation before the session is asked
// to join, so that reports of this join are stamped with the new number and meet empty member
// lists.
void LiveEngineBridge::join(const std::string &channel, const std::string &key, uint32_t uid, uint64_t generation)
{
    LiveMediaConfig config;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_generation = generation;
        m_inChannel = true;
        m_remotes.clear();
        m_levels.clear();
        // Clears the previous channel's figures, so that a snapshot taken before the first new
        // measurement shows zeros.
        m_stats = LiveStats();
        // The class information may have named another media server since the engine was made.
        const std::string server = liveMediaConfig().serverUrl;
        // An empty server address means none was named, and the one the bridge already has stays.
        // The configuration's own mutex is taken inside m_mutex here, so code holding that one
        // must not call into the bridge.
        if (!server.empty())
            m_config.serverUrl = server;
        config = m_config;
    }
    // The own stream opens the camera now and its pictures are the check's.
    m_deviceTest.stop(LiveDeviceTest::Check::Camera);
    m_deviceTest.setOwnUid(uid);
    if (!m_session) {
        m_session = std::make_unique<LiveMediaSession>(config, this);
        // The lock covers reading the two flags, which may have been set before a session existed.
        // The session only queues these calls, so nothing waits under the lock, and they run ahead
        // of the join queued below.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_session->setLocalVideo(m_localVideo);
        m_session->setLocalAudio(m_localAudio);
    }
    if (config.source == SourceKind::TestPattern)
        std::fprintf(stderr, "<rtc> live media sends a test pattern and a tone (setting), not the devices\n");
    m_session->join(channel, key, uid);
}

void LiveEngineBridge::leave()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Invalidates events still waiting on the event thread: one posted under generation 7
        // finds 8 when it runs and is dropped.
        ++m_generation;
        m_inChannel = false;
        m_remotes.clear();
        m_levels.clear();
    }
    if (m_session)
        m_session->leave();
}

bool LiveEngineBridge::startDeviceCheck(LiveDeviceTest::Check check, const std::string &file, std::string *error)
{
    LiveMediaConfig config;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // The session already delivers the own pictures as uid 0, so the check counts as started
        // without opening the camera.
        if (check == LiveDeviceTest::Check::Camera && m_inChannel)
            return true;
        config = m_config;
    }
    // A local string takes the reason, so that it is logged even when the caller passes no error
    // pointer.
    std::string why;
    if (m_deviceTest.start(check, config, file, &why))
        return true;
    std::fprintf(stderr, "<rtc> live device check: %s\n", why.c_str());
    if (error != nullptr)
        *error = why;
    return false;
}

void LiveEngineBridge::stopDeviceCheck(LiveDeviceTest::Check check)
{
    m_deviceTest.stop(check);
}

int LiveEngineBridge::deviceCheckLevel(LiveDeviceTest::Check check) const
{
    return m_deviceTest.level(check);
}

void LiveEngineBridge::setLocalVideo(bool on)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Stored as well as forwarded, because a session made later by join takes its starting
        // state from here.
        m_localVideo = on;
    }
    if (m_session)
        m_session->setLocalVideo(on);
}

void LiveEngineBridge::setLocalAudio(bool on)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_localAudio = on;
    }
    if (m_session)
        m_session->setLocalAudio(on);
}

void LiveEngineBridge::setPeerVideo(uint32_t uid, bool muted)
{
    // Without a session the request is dropped, not remembered. The flag is inverted on the way:
    // muted = true becomes setRemoteVideo(uid, false).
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

// The generation is taken when the event is posted and compared again when it runs. The lock is
// released before fn, since fn calls the target, which may call back into the bridge, and
// std::mutex cannot be locked twice by one thread.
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
    // Read here as well so that liveJoined can tell the target which join succeeded; a rejoin
    // carries no number.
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
    // The flag is true only for code 433, the refused pin; an unreachable server (-1) gives false.
    postIfCurrent([this, code, reason] { m_target.liveJoinFailed(code == kRefusedPin, reason); });
}

void LiveEngineBridge::onLiveRemoteJoined(uint32_t uid)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Recorded at once, not on the event thread, because onLiveAudioLevel and onLiveStats drop
        // uids missing from m_remotes.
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
    // A late level from a member who has left would otherwise put the entry back that
    // onLiveRemoteLeft erased.
    if (uid == 0 || m_remotes.count(uid) != 0)
        m_levels[uid] = level;
}

void LiveEngineBridge::onLiveStats(const LiveStats &stats)
{
    // Sampled before the lock is taken, so that other callers do not wait for it.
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
    // Posted without the generation check, so the target hears of it even if a leave follows. The
    // text goes only to the log.
    m_target.postToEvents([this] { m_target.liveLocalMediaFailed(); });
}

} // namespace liveRtc
