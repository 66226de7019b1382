/*
 * Carries room entry, pictures, levels and statistics between the cloud object and a live media
 * engine. Requests go down from the cloud through enter and updateLocalMedia; results come back
 * through the live... methods, which check the cloud's room state and then call its callbacks. The
 * periodic reports are built from a snapshot of the engine instead of from simulated values. Room
 * state is shared with the cloud and read under its m_mutex, while picture delivery holds
 * m_renderMutex. An engine must exist before the methods that use m_live are called, so hasLive
 * comes first.
 */
#include "platform/rtc/trtc/LiveTrtcBridge.h"

#include "platform/rtc/synthetic/SyntheticPattern.h"
#include "platform/rtc/trtc/SyntheticTrtcCloud.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace synthrtc {

namespace {

// Quality from the measured loss: excellent below 1 %, then one step worse per 3 % more.
TRTCQuality qualityOf(double lossPercent)
{
    // The division is cut to whole steps: a loss of 5.5 gives 4.5 / 3 = 1.5, so 2 + 1 = 3. From 13
    // % on the sum reaches 6, and min keeps higher losses there.
    return lossPercent < 1.0 ? TRTCQuality_Excellent : TRTCQuality(std::min(6, 2 + int((lossPercent - 1.0) / 3.0)));
}

// The vendor's reasons for a member leaving: 0 left, 1 timed out.
constexpr int kLeftRoom = 0;
constexpr int kTimedOut = 1;

} // namespace

LiveTrtcBridge::LiveTrtcBridge(SyntheticTrtcCloud &cloud, const liveRtc::LiveMediaConfig &config)
    : m_cloud(cloud)
{
    std::string error;
    // On failure m_live stays null, and error holds the reason for the message below. The object
    // itself remains usable for hasLive.
    m_live = liveRtc::createLiveEngine(*this, config, &error);
    if (!m_live)
        std::fprintf(stderr, "<rtc> live media back-end unavailable, the engine stays synthetic: %s\n", error.c_str());
}

LiveTrtcBridge::~LiveTrtcBridge() = default;

void LiveTrtcBridge::enter(uint32_t roomId, const std::string &userSig, uint32_t uid, uint64_t generation)
{
    // The start time is set by a posted task, so it is written on the event thread that later
    // reads it in liveJoined and needs no lock. It is posted before join so that it is queued
    // ahead of a result that join brings about.
    m_cloud.post(0, [this] { m_enterStartedMs = m_cloud.nowMs(); });
    m_live->join(std::to_string(roomId), userSig, uid, generation);
    updateLocalMedia();
}

void LiveTrtcBridge::updateLocalMedia()
{
    // The cloud's state is read afresh on each call, so callers change that state first and then
    // call this. Repeated calls are harmless to a running camera check, as it is started only when
    // it is not running yet.
    const bool capturing = m_cloud.isCapturing();
    m_live->setLocalVideo(capturing);
    m_live->setLocalAudio(m_cloud.localAudioOn());
    // Outside a room the preview shows the camera through a check of its own; in a room it shows
    // the pictures of the own stream.
    if (!capturing)
        m_live->stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Camera);
    else if (!m_live->deviceCheckRunning(liveRtc::LiveDeviceTest::Check::Camera))
        m_live->startDeviceCheck(liveRtc::LiveDeviceTest::Check::Camera, {}, nullptr);
}

void LiveTrtcBridge::postToEvents(std::function<void()> fn)
{
    m_cloud.post(0, std::move(fn));
}

void LiveTrtcBridge::setLiveDevices(int kind, const std::vector<liveRtc::LiveDevice> &devices)
{
    std::vector<DeviceRecord> records;
    for (const liveRtc::LiveDevice &device : devices)
        records.push_back({device.id, device.name});
    // The number is cast straight to DeviceKind, and the cloud's setCurrentDevice casts the other
    // way, so both enumerations must number the kinds alike.
    m_cloud.setDeviceList(DeviceKind(kind), records);
}

void LiveTrtcBridge::liveJoined(uint64_t generation)
{
    // A result whose generation the cloud no longer accepts is dropped here, before any state
    // changes or a callback hears of it.
    if (!m_cloud.completeJoin(generation))
        return;
    const int64_t now = m_cloud.nowMs();
    {
        std::lock_guard<std::mutex> guard(m_cloud.m_mutex);
        m_cloud.m_enteredAtMs = now;
    }
    // A positive result is the time the entry took.
    const int elapsed = int(std::clamp<int64_t>(now - m_enterStartedMs, 1, 0x7FFFFFFF));
    m_cloud.forEachCallback([elapsed](ITRTCCloudCallback *cb) { cb->onEnterRoom(elapsed); });
}

void LiveTrtcBridge::liveRejoined()
{
    if (m_cloud.inChannel())
        m_cloud.forEachCallback([](ITRTCCloudCallback *cb) { cb->onConnectionRecovery(); });
}

void LiveTrtcBridge::liveJoinFailed(bool keyRefused, const std::string &reason)
{
    const int code = keyRefused ? ERR_USER_SIG_INVALID : ERR_ROOM_ENTER_FAIL;
    // The error goes out before the entry result, the same order the cloud uses for a refused
    // enterRoom. There is no inChannel check, because a failed entry has not put the cloud in a
    // room.
    m_cloud.deliverError(code, reason);
    m_cloud.forEachCallback([code](ITRTCCloudCallback *cb) { cb->onEnterRoom(code); });
}

void LiveTrtcBridge::liveRemoteJoined(uint32_t uid)
{
    if (!m_cloud.inChannel())
        return;
    // A member on the live back-end always publishes its camera and microphone.
    m_cloud.emitRemoteJoined(uid);
    m_cloud.emitRemoteVideo(uid, true, true);
    m_cloud.emitRemoteAudio(uid, true, true);
}

void LiveTrtcBridge::liveRemoteLeft(uint32_t uid, liveRtc::LeaveReason reason)
{
    if (!m_cloud.inChannel())
        return;
    // The reverse of the order in liveRemoteJoined: picture and sound are reported as gone while
    // the member is still known, and the leaving comes last. Each reason other than Quit is passed
    // on as a timeout.
    m_cloud.emitRemoteVideo(uid, false, false);
    m_cloud.emitRemoteAudio(uid, false, false);
    m_cloud.emitRemoteLeft(uid, reason == liveRtc::LeaveReason::Quit ? kLeftRoom : kTimedOut);
}

void LiveTrtcBridge::liveConnectionLost()
{
    if (!m_cloud.inChannel())
        return;
    // Each callback gets the loss and the retry as a pair. The matching end is
    // onConnectionRecovery from liveRejoined.
    m_cloud.forEachCallback([](ITRTCCloudCallback *cb) {
        cb->onConnectionLost();
        cb->onTryToReconnect();
    });
}

void LiveTrtcBridge::liveLocalMediaFailed()
{
    // The back-end gives no hint which of the two devices failed, so the camera's code stands for
    // both and the text names both.
    m_cloud.deliverError(ERR_CAMERA_START_FAIL, "the camera or microphone could not be started");
}

void LiveTrtcBridge::liveDeviceChanged(const liveRtc::LiveDevice &device, bool added)
{
    if (added)
        m_cloud.addDevice(DeviceKind(device.kind), device.id, device.name);
    else
        m_cloud.removeDevice(DeviceKind(device.kind), device.id);
}

// The vendor hands frames packed (the Y plane, then U and V, each at its own width) to the render
// callback registered for the member, and only while its view runs.
void LiveTrtcBridge::liveFrame(uint32_t uid, bool local, const liveRtc::LiveVideoFrame &frame)
{
    if (frame.width <= 0 || frame.height <= 0 || frame.y == nullptr || frame.u == nullptr || frame.v == nullptr)
        return;
    // Held until the render callback has returned. The cloud's setters and mute calls take the
    // same lock, so they wait for a picture in progress; being recursive, it also lets the render
    // callback call them on this thread.
    std::lock_guard<std::recursive_mutex> renderGuard(m_cloud.m_renderMutex);
    ITRTCVideoRenderCallback *target = nullptr;
    if (local) {
        if (!m_cloud.isCapturing())
            return;
        target = m_cloud.m_localRender;
    } else {
        {
            // m_mutex is taken inside m_renderMutex here, so code elsewhere must not ask for
            // m_renderMutex while it holds m_mutex.
            std::lock_guard<std::mutex> guard(m_cloud.m_mutex);
            if (m_cloud.m_viewsStarted.count(uid) == 0)
                return;
        }
        auto it = m_cloud.m_remoteRender.find(uid);
        target = it == m_cloud.m_remoteRender.end() ? nullptr : it->second;
    }
    if (target == nullptr)
        return;
    const int chromaW = chromaWidth(frame.width);
    const int chromaH = chromaHeight(frame.height);
    const size_t lumaSize = size_t(frame.width) * size_t(frame.height);
    const size_t chromaSize = size_t(chromaW) * size_t(chromaH);
    // With chroma planes of 160x120, a 320x240 picture needs 76800 + 2 * 19200 = 115200 bytes. The
    // buffer is a member so that its memory is reused from picture to picture.
    m_packed.resize(lumaSize + 2 * chromaSize);
    const auto copyPlane = [](uint8_t *to, const uint8_t *from, int stride, int width, int height) {
        // Rows are copied one at a time because the source may be padded: with stride 384 and
        // width 320, row 2 is read at byte 768 and written at byte 640.
        for (int row = 0; row < height; ++row)
            std::memcpy(to + size_t(row) * size_t(width), from + size_t(row) * size_t(stride), size_t(width));
    };
    copyPlane(m_packed.data(), frame.y, frame.strideY, frame.width, frame.height);
    copyPlane(m_packed.data() + lumaSize, frame.u, frame.strideU, chromaW, chromaH);
    copyPlane(m_packed.data() + lumaSize + chromaSize, frame.v, frame.strideV, chromaW, chromaH);

    std::string id = local ? std::string() : std::to_string(uid);
    TRTCVideoFrame out;
    out.videoFormat = TRTCVideoPixelFormat_I420;
    out.bufferType = TRTCVideoBufferType_Buffer;
    // This points into m_packed, which the next picture overwrites, so a receiver that needs the
    // data longer has to copy it.
    out.data = reinterpret_cast<char *>(m_packed.data());
    out.length = uint32_t(m_packed.size());
    out.width = uint32_t(frame.width);
    out.height = uint32_t(frame.height);
    out.timestamp = uint64_t(m_cloud.nowMs());
    target->onRenderVideoFrame(id.c_str(), TRTCVideoStreamTypeBig, &out);
}

// --- Reports (event thread) ------------------------------------------------------------------

void LiveTrtcBridge::emitPeriodicReports()
{
    if (!m_cloud.inChannel())
        return;
    const liveRtc::LiveSnapshot snapshot = m_live->snapshot();
    const liveRtc::LiveStats &stats = snapshot.stats;
    const bool capturing = m_cloud.isCapturing();

    TRTCStatistics out;
    // Negative figures are raised to 0 before the cast, since a round trip of -1 would otherwise
    // turn into 4294967295.
    out.upLoss = uint32_t(std::max(0.0, stats.upLossPercent));
    out.downLoss = uint32_t(std::max(0.0, stats.downLossPercent));
    out.appCpu = uint32_t(std::max(0.0, snapshot.appCpuPercent));
    out.systemCpu = uint32_t(std::max(0.0, snapshot.totalCpuPercent));
    out.rtt = uint32_t(std::max(0, stats.rttMs));
    std::vector<TRTCLocalStatistics> local(1);
    {
        std::lock_guard<std::mutex> guard(m_cloud.m_mutex);
        local[0].width = uint32_t(m_cloud.m_local.width);
        local[0].height = uint32_t(m_cloud.m_local.height);
    }
    local[0].frameRate = uint32_t(std::max(0, stats.sentFps));
    local[0].videoBitrate = uint32_t(std::max(0, stats.sentKbps));
    out.localStatisticsArray = local.data();
    out.localStatisticsArraySize = capturing ? 1 : 0;
    // One spare entry keeps the pointers valid for lists with count 0.
    std::vector<std::string> ids;
    std::vector<TRTCRemoteStatistics> remotes(stats.remotes.size() + 1);
    std::vector<TRTCQualityInfo> qualities(stats.remotes.size() + 1);
    // All names are stored before the loop below takes c_str pointers. Adding to ids afterwards
    // could move the strings and leave userId pointing at freed memory.
    for (const auto &entry : stats.remotes)
        ids.push_back(std::to_string(entry.first));
    size_t i = 0;
    for (const auto &entry : stats.remotes) {
        TRTCRemoteStatistics &remote = remotes[i];
        remote.userId = ids[i].c_str();
        remote.finalLoss = uint32_t(std::max(0.0, entry.second.lossPercent));
        remote.width = uint32_t(std::max(0, entry.second.width));
        remote.height = uint32_t(std::max(0, entry.second.height));
        remote.frameRate = uint32_t(std::max(0, entry.second.receivedFps));
        remote.videoBitrate = uint32_t(std::max(0, entry.second.receivedKbps));
        qualities[i].userId = ids[i].c_str();
        qualities[i].quality = qualityOf(entry.second.lossPercent);
        ++i;
    }
    out.remoteStatisticsArray = remotes.data();
    out.remoteStatisticsArraySize = uint32_t(stats.remotes.size());
    m_cloud.forEachCallback([&](ITRTCCloudCallback *cb) { cb->onStatistics(out); });

    TRTCQualityInfo own;
    // The own quality follows the worse direction: 0.5 % up and 5.5 % down is rated by the 5.5.
    own.quality = qualityOf(std::max(stats.upLossPercent, stats.downLossPercent));
    m_cloud.forEachCallback(
        [&](ITRTCCloudCallback *cb) { cb->onNetworkQuality(own, qualities.data(), uint32_t(stats.remotes.size())); });
}

void LiveTrtcBridge::emitVolumes()
{
    if (!m_cloud.inChannel())
        return;
    const bool audioOn = m_cloud.localAudioOn();
    const std::vector<std::pair<uint32_t, int>> levels = m_live->snapshot().levels;
    std::vector<std::pair<uint32_t, int>> speakers;
    int total = 0;
    {
        std::lock_guard<std::mutex> guard(m_cloud.m_mutex);
        for (const auto &level : levels) {
            // Uid 0 stands for the own microphone and is left out while local audio is off.
            if (level.first == 0 ? !audioOn : m_cloud.m_mutedAudio.count(level.first) != 0)
                continue;
            speakers.push_back(level);
            // The total is the loudest speaker, not a sum: levels 40 and 90 give 90.
            total = std::max(total, level.second);
        }
    }
    m_cloud.deliverVolumes(speakers, total);
}

} // namespace synthrtc
