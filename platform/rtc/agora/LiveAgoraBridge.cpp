/*
 * Carries events from the live back-end into the engine and measured figures along with them. The
 * callbacks forward straight to SyntheticAgoraEngine, changing only codes and record types, while
 * the two report methods fetch a snapshot from m_live and push it on. The engine is held by
 * reference and must outlive the bridge. If the back-end cannot be created, m_live stays empty, so
 * hasLive() has to be asked before live() or a report.
 */
#include "platform/rtc/agora/LiveAgoraBridge.h"

#include "platform/rtc/agora/SyntheticAgoraEngine.h"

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
{
    std::string error;
    // The bridge passes itself on while still being constructed, so m_engine has to be set already
    // in case a callback arrives during creation.
    m_live = liveRtc::createLiveEngine(*this, config, &error);
    if (!m_live)
        std::fprintf(stderr, "<rtc> live media back-end unavailable, the engine stays synthetic: %s\n", error.c_str());
}

LiveAgoraBridge::~LiveAgoraBridge() = default;

void LiveAgoraBridge::postToEvents(std::function<void()> fn)
{
    // Uses the engine's own post() with no delay, so live events take the same road as the
    // synthetic ones.
    m_engine.post(0, std::move(fn));
}

void LiveAgoraBridge::setLiveDevices(int kind, const std::vector<liveRtc::LiveDevice> &devices)
{
    std::vector<DeviceRecord> records;
    for (const liveRtc::LiveDevice &device : devices)
        records.push_back({device.id, device.name});
    // The plain number is cast, not translated: the live side's kinds must keep the same values as
    // DeviceKind. The engine relies on this in the other direction when it selects a device.
    m_engine.setDeviceList(DeviceKind(kind), records);
}

void LiveAgoraBridge::liveJoined(uint64_t generation)
{
    m_engine.liveJoined(generation);
}

void LiveAgoraBridge::liveRejoined()
{
    m_engine.liveRejoined();
}

void LiveAgoraBridge::liveJoinFailed(bool keyRefused, const std::string &reason)
{
    // A refused key gives 109 and any other failure 17, both positive because they are event
    // codes.
    m_engine.liveError(keyRefused ? kErrInvalidChannelKey : kErrJoinRefused, reason);
}

void LiveAgoraBridge::liveRemoteJoined(uint32_t uid)
{
    m_engine.liveRemoteJoined(uid);
}

void LiveAgoraBridge::liveRemoteLeft(uint32_t uid, liveRtc::LeaveReason reason)
{
    m_engine.liveRemoteLeft(uid, reason == liveRtc::LeaveReason::Quit ? USER_OFFLINE_QUIT : USER_OFFLINE_DROPPED);
}

void LiveAgoraBridge::liveConnectionLost()
{
    m_engine.liveConnectionLost();
}

void LiveAgoraBridge::liveLocalMediaFailed()
{
    m_engine.liveLocalMediaFailed();
}

void LiveAgoraBridge::liveDeviceChanged(const liveRtc::LiveDevice &device, bool added)
{
    if (added)
        m_engine.addDevice(DeviceKind(device.kind), device.id, device.name);
    else
        m_engine.removeDevice(DeviceKind(device.kind), device.id);
}

void LiveAgoraBridge::liveFrame(uint32_t uid, bool local, const liveRtc::LiveVideoFrame &frame)
{
    m_engine.liveFrame(uid, local, frame);
}

// --- Reports (event thread) ------------------------------------------------------------------

void LiveAgoraBridge::emitPeriodicReports()
{
    // Taken once, so that all figures of one report come from the same snapshot.
    const liveRtc::LiveSnapshot snapshot = m_live->snapshot();
    const liveRtc::LiveStats &stats = snapshot.stats;
    StatsReport report;
    report.appCpuPercent = snapshot.appCpuPercent;
    report.totalCpuPercent = snapshot.totalCpuPercent;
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
        // Estimates the one-way delay as half the round trip: 80 ms gives 40, and 45 gives 22 by
        // integer division.
        video.delay = stats.rttMs / 2;
        remotes.emplace_back(entry.first, video);
    }
    m_engine.liveReports(report, remotes);
}

void LiveAgoraBridge::emitVolumes()
{
    // The levels come from a fresh snapshot, independent of the one used for the periodic reports.
    m_engine.liveVolumes(m_live->snapshot().levels);
}

} // namespace synthrtc
