// The synthetic Agora-kind engine's callbacks: members, devices, reports, frames, and the live
// back-end's events in this vendor's form.
#include "platform/rtc/agora/SyntheticAgoraEngine.h"
#include "platform/rtc/synthetic/SyntheticPattern.h"
#include "platform/rtc/webrtc/LiveEngine.h"

#include <algorithm>
#include <vector>

using namespace agora::rtc;

namespace synthrtc {

namespace {

// The vendor's codes for a refused channel key and a refused join.
constexpr int kErrInvalidChannelKey = 109;
constexpr int kErrJoinRefused = 17;

// Quality from the measured loss: 1 (excellent) below 1 %, then one step worse per 3 % more.
int qualityOf(double loss)
{
    // Worked values: a loss of 0.5 gives 1, 1.0 gives 2, 3.9 still gives 2, 4.0 gives 3 and 13.0
    // gives 6. The cap holds anything higher at 6.
    return loss < 1.0 ? 1 : std::min(6, 2 + int((loss - 1.0) / 3.0));
}

} // namespace

// --- Events ------------------------------------------------------------------------------------

void SyntheticAgoraEngine::emitRemoteJoined(uint32_t uid)
{
    m_handler->onUserJoined(uid, 0);
}

// The reason must already be one of the vendor's numbers, as it is cast unchanged. liveRemoteLeft
// maps its own enum instead.
void SyntheticAgoraEngine::emitRemoteLeft(uint32_t uid, int reason)
{
    m_handler->onUserOffline(uid, USER_OFFLINE_REASON_TYPE(reason));
}

// A member that joins sending is not reported as unmuted; one that joins muted is reported muted.
void SyntheticAgoraEngine::emitRemoteVideo(uint32_t uid, bool available, bool atJoin)
{
    // The callback's flag is the inverse of available: joining without video reports muted = true,
    // and turning video on later reports muted = false.
    if (!(atJoin && available))
        m_handler->onUserMuteVideo(uid, !available);
}

// Follows the same rule as emitRemoteVideo, so a member that joins with sound on causes no
// callback here.
void SyntheticAgoraEngine::emitRemoteAudio(uint32_t uid, bool available, bool atJoin)
{
    if (!(atJoin && available))
        m_handler->onUserMuteAudio(uid, !available);
}

void SyntheticAgoraEngine::emitDeviceChange(DeviceKind kind, const std::string &id, bool added)
{
    {
        // A device may be plugged in before the engine is initialised: nobody to tell yet.
        std::lock_guard<std::mutex> guard(m_mutex);
        // The lock ends with this block, before the callback, because a handler may call back into
        // the engine and m_mutex is not recursive.
        if (m_handler == nullptr)
            return;
    }
    // The caller's id is const and stays intact; this copy is what the handler sees and what scrub
    // overwrites afterwards.
    std::string deviceId = id;
    const int state = added ? MEDIA_DEVICE_STATE_ACTIVE : MEDIA_DEVICE_STATE_UNPLUGGED;
    switch (kind) {
    case DeviceKind::Speaker:
        m_handler->onAudioDeviceStateChanged(deviceId.c_str(), AUDIO_PLAYOUT_DEVICE, state);
        break;
    case DeviceKind::Microphone:
        m_handler->onAudioDeviceStateChanged(deviceId.c_str(), AUDIO_RECORDING_DEVICE, state);
        break;
    case DeviceKind::Camera:
        m_handler->onVideoDeviceStateChanged(deviceId.c_str(), VIDEO_CAPTURE_DEVICE, state);
        break;
    }
    scrub(deviceId);
}

// Sends one round of reports: overall statistics first, then network quality, then the figures for
// each sender. With a live back-end the measured round replaces the scripted one entirely, so the
// two never mix in one round.
void SyntheticAgoraEngine::emitPeriodicReports()
{
    if (!inChannel())
        return;
    if (live() != nullptr) {
        emitLiveReports();
        return;
    }
    std::vector<RemoteUser> senders;
    // The call also fills senders, which drives both the quality list and the loop below.
    const StatsReport report = scriptedReport(&senders);
    std::vector<QualityReport> remotes;
    for (const RemoteUser &sender : senders)
        remotes.push_back({sender.uid, 1, 1});
    deliverStats(report);
    deliverQuality({0, 1, 1}, remotes);
    for (const RemoteUser &sender : senders) {
        // Sound and picture are reported independently: a sender with only audio gets no video
        // statistics, and the reverse.
        if (sender.audio)
            m_handler->onAudioQuality(sender.uid, 1, 40, 0);
        if (sender.video) {
            RemoteVideoStats stats;
            stats.uid = sender.uid;
            stats.delay = 60;
            stats.width = sender.width;
            stats.height = sender.height;
            stats.receivedBitrate = 300;
            stats.receivedFrameRate = sender.fps;
            m_handler->onRemoteVideoStats(stats);
            scrub(stats);
        }
    }
}

void SyntheticAgoraEngine::emitMixingFinished()
{
    m_handler->onAudioMixingFinished();
}

void SyntheticAgoraEngine::deliverVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total)
{
    // One spare entry keeps the pointer valid for a report with count 0.
    std::vector<AudioVolumeInfo> &list = m_speakerScratch;
    // assign resets every entry, so nothing left over from scrubbing the last report reaches this
    // one.
    list.assign(speakers.size() + 1, AudioVolumeInfo());
    for (size_t i = 0; i < speakers.size(); ++i) {
        list[i].uid = speakers[i].first;
        list[i].volume = unsigned(speakers[i].second);
    }
    // The count leaves out the spare entry: two speakers make a list of three but a count of 2.
    m_handler->onAudioVolumeIndication(list.data(), unsigned(speakers.size()), total);
    for (AudioVolumeInfo &info : list)
        scrub(info);
}

// Shared by the scripted and the live reports. The figures guarded by m_mutex are gathered first
// and the lock is released before any callback.
void SyntheticAgoraEngine::deliverStats(const StatsReport &report)
{
    RtcStats stats;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Whole seconds since reportJoined, rounded down: 5999 ms gives 5. The clamp comes before
        // the unsigned conversion, so a clock behind the join time gives 0 and not a huge number.
        stats.duration = unsigned(std::max<int64_t>(0, nowMs() - m_joinedAtMs) / 1000);
        // Starts at 1 for the own user. Entries in m_remotes that have not joined are skipped, so
        // three entries with two joined give 3.
        stats.userCount = 1;
        for (const auto &entry : m_remotes)
            stats.userCount += entry.second.joined ? 1 : 0;
    }
    stats.cpuAppUsage = report.appCpuPercent;
    stats.cpuTotalUsage = report.totalCpuPercent;
    stats.txPacketLossRate = static_cast<unsigned short>(report.upLossPercent);
    stats.rxPacketLossRate = static_cast<unsigned short>(report.downLossPercent);
    stats.gatewayRtt = report.rttMs;
    m_handler->onRtcStats(stats);
    scrub(stats);
    if (report.hasLocalStream) {
        LocalVideoStats local;
        local.sentBitrate = report.sentBitrateKbps;
        local.sentFrameRate = report.sentFrameRate;
        m_handler->onLocalVideoStats(local);
        scrub(local);
    }
}

// --- Controller with Agora-kind callbacks ------------------------------------------------------

void SyntheticAgoraEngine::raiseError(int code, const std::string &message)
{
    // The message is captured by value because the lambda can run after the caller's string is
    // gone. The capture is const inside the lambda, hence the second copy, which scrub can
    // overwrite.
    post(0, [this, code, message] {
        std::string copy = message;
        m_handler->onError(code, copy.c_str());
        scrub(copy);
    });
}

void SyntheticAgoraEngine::raiseWarning(int code, const std::string &message)
{
    post(0, [this, code, message] {
        std::string copy = message;
        m_handler->onWarning(code, copy.c_str());
        scrub(copy);
    });
}

// Posts the callback alone: the engine stays in its channel, so recoverConnection can report a
// rejoin later.
void SyntheticAgoraEngine::interruptConnection()
{
    post(0, [this] { m_handler->onConnectionInterrupted(); });
}

void SyntheticAgoraEngine::loseConnection()
{
    post(0, [this] { m_handler->onConnectionLost(); });
}

void SyntheticAgoraEngine::recoverConnection()
{
    post(0, [this] {
        // Membership is tested when the lambda runs, not when it is posted, so leaving the channel
        // in between suppresses the rejoin report.
        if (!inChannel())
            return;
        // Filled inside the lambda because the scratch string belongs to the event thread.
        m_channelScratch = channel();
        m_handler->onRejoinChannelSuccess(m_channelScratch.c_str(), ownUid(), 0);
        scrub(m_channelScratch);
    });
}

void SyntheticAgoraEngine::makeCameraBusy()
{
    // Only the callback is raised; the capture state is not changed here.
    post(0, [this] { m_handler->onLocalVideoStateChanged(LOCAL_STREAM_STATE_FAILED, LOCAL_STREAM_ERROR_DEVICE_BUSY); });
}

void SyntheticAgoraEngine::deliverQuality(const QualityReport &local, const std::vector<QualityReport> &remotes)
{
    // Uid 0 stands for the own user; the uid field of local is not read.
    m_handler->onNetworkQuality(0, local.txQuality, local.rxQuality);
    for (const QualityReport &remote : remotes)
        m_handler->onNetworkQuality(remote.uid, remote.txQuality, remote.rxQuality);
}

// --- Frames ------------------------------------------------------------------------------------

// The observer lock is taken before the checks, so that a call that stops a stream and then passes
// that lock (frameBarrier) is never followed by a frame of it.
bool SyntheticAgoraEngine::deliverLocalFrame(uint32_t counter)
{
    // Lock order is m_observerMutex first, then m_mutex, as in deliverRemoteFrame and liveFrame.
    // Taking them the other way round elsewhere could deadlock.
    std::lock_guard<std::mutex> observerGuard(m_observerMutex);
    LocalFormat format;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_videoEnabled)
            return false;
        // Copied so that m_mutex is free while the picture is painted and handed over.
        format = m_local;
    }
    if (!isCapturing())
        return false;
    return deliverFrame(0, true, counter, format.width, format.height, format.strideY);
}

bool SyntheticAgoraEngine::deliverRemoteFrame(uint32_t uid, uint32_t counter)
{
    std::lock_guard<std::mutex> observerGuard(m_observerMutex);
    int width;
    int height;
    int strideY;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_remotes.find(uid);
        if (!m_videoEnabled || it == m_remotes.end() || !it->second.joined || !it->second.user.video
            || m_peerVideoMuted.count(uid) != 0)
            return false;
        // The sizes are copied out because the iterator may be used only under m_mutex, and the
        // member can vanish once it is released.
        width = it->second.user.width;
        height = it->second.user.height;
        strideY = it->second.user.strideY;
    }
    return deliverFrame(uid, false, counter, width, height, strideY);
}

// Builds one I420 test picture and hands it to the observer. The caller must hold m_observerMutex,
// since m_observer is read here without locking. The result is always true; a false comes from the
// callers' checks when the stream is not running.
bool SyntheticAgoraEngine::deliverFrame(uint32_t uid, bool local, uint32_t counter, int width, int height, int strideY)
{
    MalformedFrame kind = MalformedFrame::ZeroSize;
    const bool malformed = takeMalformed(local ? 0u : uid, &kind);
    // Setting the lowest bit makes an even size odd and leaves an odd one alone: 640x360 becomes
    // 641x361. Clearing the stride makes the code below use the new width.
    if (malformed && kind == MalformedFrame::OddSize) {
        width |= 1;
        height |= 1;
        strideY = 0;
    }
    agora::media::IVideoFrameObserver::VideoFrame frame;
    std::vector<uint8_t> buffer;
    // Runs for ordinary and odd-sized frames. For the other malformed kinds the frame keeps its
    // default values and the buffer stays empty, yet the frame still goes to the observer.
    if (!(malformed && kind != MalformedFrame::OddSize)) {
        // A stride smaller than the width, including 0, falls back to the width, so a row never
        // overlaps the next.
        const int yStride = strideY >= width ? strideY : width;
        // Rounded up so that an odd row keeps its last chroma sample: 641 gives 321, 640 gives
        // 320.
        const int cStride = (yStride + 1) / 2;
        const size_t ySize = size_t(yStride) * size_t(height);
        const size_t cSize = size_t(cStride) * size_t(chromaHeight(height));
        // Padding bytes carry a marker, so a reader that ignores the strides shows it.
        buffer.assign(ySize + 2 * cSize, 0x5A);
        // The three planes lie back to back in one buffer: Y at 0, U at ySize, V at ySize + cSize.
        // They are valid only as long as buffer is, so the observer must copy what it wants to
        // keep.
        I420Planes planes {
            buffer.data(), buffer.data() + ySize, buffer.data() + ySize + cSize, yStride, cStride, cStride};
        // The local picture is painted with the own uid, although the local stream is passed
        // around as uid 0.
        fillPattern(planes, width, height, local ? ownUid() : uid, counter);
        frame.width = width;
        frame.height = height;
        frame.yStride = yStride;
        frame.uStride = cStride;
        frame.vStride = cStride;
        frame.yBuffer = planes.y;
        frame.uBuffer = planes.u;
        frame.vBuffer = planes.v;
        frame.renderTimeMs = nowMs();
    }
    // Having no observer still counts as a running stream, so the result is true.
    if (m_observer == nullptr)
        return true;
    deliverVideoFrame(uid, local, frame);
    // Overwrites the planes after the callback, with a value other than the padding marker, so an
    // observer that kept a pointer shows it.
    std::fill(buffer.begin(), buffer.end(), uint8_t(0xEE));
    return true;
}

void SyntheticAgoraEngine::deliverVideoFrame(
    uint32_t uid, bool local, agora::media::IVideoFrameObserver::VideoFrame &frame)
{
    // The caller holds m_observerMutex and has checked that m_observer is not null. The capture
    // callback carries no uid.
    if (local)
        m_observer->onCaptureVideoFrame(frame);
    else
        m_observer->onRenderVideoFrame(uid, frame);
}

// --- Live back-end ------------------------------------------------------------------------------

void SyntheticAgoraEngine::reportJoined(int elapsed)
{
    {
        // The start time is stored before the handler hears of the join, under the lock
        // deliverStats reads it with.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_joinedAtMs = nowMs();
    }
    m_channelScratch = channel();
    m_handler->onJoinChannelSuccess(m_channelScratch.c_str(), ownUid(), elapsed);
    scrub(m_channelScratch);
}

void SyntheticAgoraEngine::liveJoined(uint64_t generation)
{
    // A join that completeJoin does not accept for this generation is dropped without a callback,
    // and the start time stays untouched.
    if (completeJoin(generation))
        reportJoined(0);
}

void SyntheticAgoraEngine::liveRejoined()
{
    if (!inChannel())
        return;
    // m_joinedAtMs is left alone, so the reported duration runs on across the reconnection.
    m_channelScratch = channel();
    m_handler->onRejoinChannelSuccess(m_channelScratch.c_str(), ownUid(), 0);
    scrub(m_channelScratch);
}

void SyntheticAgoraEngine::liveJoinFailed(bool keyRefused, const std::string &reason)
{
    std::string copy = reason;
    // Membership is not tested here, unlike in the neighbouring events, because a failed join has
    // no channel to be in.
    m_handler->onError(keyRefused ? kErrInvalidChannelKey : kErrJoinRefused, copy.c_str());
    scrub(copy);
}

void SyntheticAgoraEngine::liveRemoteLeft(uint32_t uid, liveRtc::LeaveReason reason)
{
    // Every reason other than Quit is reported as dropped.
    if (inChannel())
        m_handler->onUserOffline(uid, reason == liveRtc::LeaveReason::Quit ? USER_OFFLINE_QUIT : USER_OFFLINE_DROPPED);
}

void SyntheticAgoraEngine::liveConnectionLost()
{
    if (inChannel())
        m_handler->onConnectionLost();
}

void SyntheticAgoraEngine::liveLocalMediaFailed()
{
    m_handler->onLocalVideoStateChanged(LOCAL_STREAM_STATE_FAILED, LOCAL_STREAM_ERROR_FAILURE);
}

void SyntheticAgoraEngine::emitLiveReports()
{
    // One snapshot serves the whole round, so all callbacks agree with each other. measured refers
    // into it and must not outlive it.
    const liveRtc::LiveSnapshot snapshot = live()->snapshot();
    const liveRtc::LiveStats &measured = snapshot.stats;
    StatsReport report;
    report.appCpuPercent = snapshot.appCpuPercent;
    report.totalCpuPercent = snapshot.totalCpuPercent;
    report.rttMs = measured.rttMs;
    report.sentBitrateKbps = measured.sentKbps;
    report.sentFrameRate = measured.sentFps;
    report.upLossPercent = measured.upLossPercent;
    report.downLossPercent = measured.downLossPercent;
    report.hasLocalStream = isCapturing();
    deliverStats(report);
    std::vector<QualityReport> qualities;
    // Each member gets the same two ratings, both taken from the overall downstream loss.
    for (const auto &remote : measured.remotes)
        qualities.push_back({remote.first, qualityOf(report.downLossPercent), qualityOf(report.downLossPercent)});
    deliverQuality({0, qualityOf(report.upLossPercent), qualityOf(report.downLossPercent)}, qualities);
    for (const auto &remote : measured.remotes) {
        RemoteVideoStats stats;
        stats.uid = remote.first;
        stats.width = remote.second.width;
        stats.height = remote.second.height;
        stats.receivedBitrate = remote.second.receivedKbps;
        stats.receivedFrameRate = remote.second.receivedFps;
        // Half the round trip serves as the one-way delay: 80 ms gives 40.
        stats.delay = measured.rttMs / 2;
        // The delay is clamped at 0 here because a negative value would wrap to a large one in the
        // unsigned short.
        m_handler->onAudioQuality(remote.first, qualityOf(report.downLossPercent),
            static_cast<unsigned short>(std::max(0, report.rttMs / 2)),
            static_cast<unsigned short>(report.downLossPercent));
        m_handler->onRemoteVideoStats(stats);
        scrub(stats);
    }
}

// Hands a live picture to the same observer as the synthetic ones. The observer lock is held
// through the callback, so frameBarrier and unregistering wait for it here too.
void SyntheticAgoraEngine::liveFrame(uint32_t uid, bool local, const liveRtc::LiveVideoFrame &frame)
{
    std::lock_guard<std::mutex> observerGuard(m_observerMutex);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // The peer mute applies to remote streams only; the local one depends on isCapturing
        // below.
        if (!m_videoEnabled || (!local && m_peerVideoMuted.count(uid) != 0))
            return;
    }
    if ((local && !isCapturing()) || m_observer == nullptr)
        return;
    // The planes are passed on without a copy, so their pointers last no longer than the caller's
    // frame.
    agora::media::IVideoFrameObserver::VideoFrame out;
    out.width = frame.width;
    out.height = frame.height;
    out.yStride = frame.strideY;
    out.uStride = frame.strideU;
    out.vStride = frame.strideV;
    // The observer interface takes writable planes; observers only read them.
    out.yBuffer = const_cast<uint8_t *>(frame.y);
    out.uBuffer = const_cast<uint8_t *>(frame.u);
    out.vBuffer = const_cast<uint8_t *>(frame.v);
    out.renderTimeMs = nowMs();
    deliverVideoFrame(uid, local, out);
}

} // namespace synthrtc
