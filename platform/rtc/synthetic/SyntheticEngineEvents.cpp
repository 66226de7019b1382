// The reports both synthetic engines make alike, and how the live back-end gets behind them.
#include "platform/rtc/synthetic/SyntheticEngineBase.h"
#include "platform/rtc/webrtc/LiveEngine.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"

#include <cstdio>

namespace synthrtc {

// --- Reports -----------------------------------------------------------------------------------

void SyntheticEngineBase::reportStatistics(const StatsReport &report)
{
    // The lambda holds its own copy of the report, so the caller's object may be gone by the time
    // the event thread runs the hook.
    post(0, [this, report] { deliverStats(report); });
}

void SyntheticEngineBase::reportNetworkQuality(const QualityReport &local, const std::vector<QualityReport> &remotes)
{
    post(0, [this, local, remotes] { deliverQuality(local, remotes); });
}

void SyntheticEngineBase::reportVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total)
{
    post(0, [this, speakers, total] { deliverVolumes(speakers, total); });
}

// Entries are (uid, level) pairs, and uid 0 is the own stream. The scripted list always starts
// with uid 0, at level 0 while local audio is off, whereas the live list drops uid 0 in that
// state. Callers must therefore not rely on the own entry being present.
std::vector<std::pair<uint32_t, int>> SyntheticEngineBase::currentSpeakers() const
{
    std::vector<std::pair<uint32_t, int>> speakers;
    // Read before the state lock: the back-end takes locks of its own.
    const std::vector<std::pair<uint32_t, int>> levels
        = m_live ? m_live->snapshot().levels : std::vector<std::pair<uint32_t, int>>();
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_live) {
        for (const auto &level : levels) {
            if (level.first == 0 ? !m_localAudioOn : m_peerAudioMuted.count(level.first) != 0)
                continue;
            speakers.push_back(level);
        }
        return speakers;
    }
    speakers.emplace_back(0u, m_localAudioOn ? m_ownVolume : 0);
    for (const auto &entry : m_remotes) {
        if (entry.second.joined && entry.second.user.audio && m_peerAudioMuted.count(entry.first) == 0)
            speakers.emplace_back(entry.first, entry.second.user.volume);
    }
    return speakers;
}

// The total passed on is the loudest single level, not a sum: speakers at 150 and 80 give 150. The
// hook is called directly instead of being posted, so this has to run on the event thread already.
void SyntheticEngineBase::emitVolumes()
{
    if (!inChannel())
        return;
    const std::vector<std::pair<uint32_t, int>> speakers = currentSpeakers();
    int total = 0;
    for (const auto &speaker : speakers)
        total = std::max(total, speaker.second);
    deliverVolumes(speakers, total);
}

StatsReport SyntheticEngineBase::scriptedReport(std::vector<RemoteUser> *joined) const
{
    // Asked before the guard below is taken, because m_mutex is not recursive and must not be
    // locked again by a call made under it.
    const bool capturing = isCapturing();
    StatsReport report;
    report.appCpuPercent = 6;
    report.totalCpuPercent = 21;
    report.rttMs = 30;
    // Local video statistics only while the camera sends, as a vendor does.
    report.hasLocalStream = capturing;
    std::lock_guard<std::mutex> guard(m_mutex);
    report.sentBitrateKbps = capturing ? 400 : 0;
    report.sentFrameRate = capturing ? m_local.fps : 0;
    // Members are appended without clearing the vector first, so the caller passes an empty one,
    // and never null.
    for (const auto &entry : m_remotes) {
        if (entry.second.joined)
            joined->push_back(entry.second.user);
    }
    return report;
}

// Results are spaced by the step time: with a step of 200 ms and three scripted qualities they
// fall due at 200, 400 and 600 ms, with finished counting 1 to 3 and total staying 3. Sequence and
// step are copied under the lock, so changing the script later does not alter a test already
// started.
void SyntheticEngineBase::runSpeedTestSequence(
    int fallback, std::function<void(int quality, uint32_t finished, uint32_t total)> report)
{
    std::vector<int> sequence;
    uint64_t generation;
    int step;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        sequence = m_speedTestSequence.empty() ? std::vector<int> {fallback} : m_speedTestSequence;
        generation = ++m_speedTestGeneration;
        step = m_timing.speedTestStepMs;
    }
    const uint32_t total = uint32_t(sequence.size());
    for (uint32_t i = 0; i < total; ++i) {
        post(int64_t(step) * (i + 1), [this, generation, report, quality = sequence[i], finished = i + 1, total] {
            {
                // Posted results are not withdrawn, so each one compares its generation when it
                // runs. The guard ends before report is called, which lets the callback start or
                // cancel a test without locking m_mutex twice.
                std::lock_guard<std::mutex> guard(m_mutex);
                if (generation != m_speedTestGeneration)
                    return;
            }
            report(quality, finished, total);
        });
    }
}

void SyntheticEngineBase::cancelSpeedTestSequence()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Raising the counter is enough: results still queued no longer match it and return without
    // reporting.
    ++m_speedTestGeneration;
}

// Each pending entry is handed out once. When nothing waits for the key, the answer is false and
// *kind is left untouched.
bool SyntheticEngineBase::takeMalformed(uint32_t key, MalformedFrame *kind)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_pendingMalformed.find(key);
    if (it == m_pendingMalformed.end())
        return false;
    *kind = it->second;
    m_pendingMalformed.erase(it);
    return true;
}

// --- Live back-end -----------------------------------------------------------------------------

void SyntheticEngineBase::goLiveWhenWanted()
{
    if (m_live || inChannel())
        return;
    const liveRtc::LiveMediaConfig config = liveRtc::liveMediaConfig();
    if (!liveRtc::wantsLive(config))
        return;
    std::string error;
    m_live = liveRtc::createLiveEngine(*this, config, &error);
    // Without the live media plugin there is nothing behind it: the engine stays synthetic.
    if (!m_live) {
        std::fprintf(stderr, "<rtc> live media back-end unavailable, the engine stays synthetic: %s\n", error.c_str());
        return;
    }
    m_live->publishDevices();
    // Reached only with a back-end in place, so a failed creation above leaves the generated
    // capture stream in use.
    takeLocalFramesFromOutside();
}

void SyntheticEngineBase::postToEvents(std::function<void()> fn)
{
    post(0, std::move(fn));
}

// Replaces the whole list for that kind. The number is cast without a check, so it must already be
// a valid DeviceKind value.
void SyntheticEngineBase::setLiveDevices(int kind, const std::vector<liveRtc::LiveDevice> &devices)
{
    std::vector<DeviceRecord> records;
    for (const liveRtc::LiveDevice &device : devices)
        records.push_back({device.id, device.name});
    setDeviceList(DeviceKind(kind), records);
}

// The join is announced before the tracks, so that a handler knows the member when its video and
// audio arrive. The hooks are called directly, which means the caller must already be on the event
// thread, for instance through postToEvents().
void SyntheticEngineBase::liveRemoteJoined(uint32_t uid)
{
    if (!inChannel())
        return;
    emitRemoteJoined(uid);
    emitRemoteVideo(uid, true, true);
    emitRemoteAudio(uid, true, true);
}

void SyntheticEngineBase::liveDeviceChanged(const liveRtc::LiveDevice &device, bool added)
{
    if (added)
        addDevice(DeviceKind(device.kind), device.id, device.name);
    else
        removeDevice(DeviceKind(device.kind), device.id);
}

} // namespace synthrtc
