// The synthetic TRTC-kind cloud's callbacks: members, devices, reports, frames, and the live
// back-end's events in this vendor's form.
#include "platform/rtc/synthetic/SyntheticPattern.h"
#include "platform/rtc/trtc/SyntheticTrtcCloud.h"
#include "platform/rtc/trtc/SyntheticTrtcValues.h"
#include "platform/rtc/webrtc/LiveEngine.h"

#include <algorithm>
#include <cstring>

namespace synthrtc {

namespace {

// Quality from the measured loss: excellent below 1 %, then one step worse per 3 % more.
TRTCQuality qualityOf(double lossPercent)
{
    // The result is capped at 6: a loss of 1.0 gives 2, 4.0 gives 3, 12.9 gives 5, and everything
    // from 13 upwards gives 6. A negative loss counts as below 1 and so as excellent.
    return lossPercent < 1.0 ? TRTCQuality_Excellent : TRTCQuality(std::min(6, 2 + int((lossPercent - 1.0) / 3.0)));
}

// The vendor's reasons for a member leaving: 0 left, 1 timed out.
constexpr int kLeftRoom = 0;
constexpr int kTimedOut = 1;

} // namespace

// --- Controller with TRTC-kind callbacks -------------------------------------------------------

void SyntheticTrtcCloud::deliverError(int code, const std::string &message)
{
    // The callbacks read this copy, which goes to scrub and then out of scope as soon as the round
    // ends. A callback that needs the text later must copy it.
    std::string copy = message;
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onError(TXLiteAVError(code), copy.c_str(), nullptr); });
    scrub(copy);
}

// The text is captured by value because the caller's string may be gone when the queued task runs.
// Code that is already on the event thread, such as liveJoinFailed, calls deliverError directly
// instead.
void SyntheticTrtcCloud::raiseError(int code, const std::string &message)
{
    post(0, [this, code, message] { deliverError(code, message); });
}

void SyntheticTrtcCloud::raiseWarning(int code, const std::string &message)
{
    post(0, [this, code, message] {
        // The captured message is const inside this lambda, so a local copy is made for the
        // callbacks and for scrub.
        std::string copy = message;
        forEachCallback([&](ITRTCCloudCallback *cb) { cb->onWarning(TXLiteAVWarning(code), copy.c_str(), nullptr); });
        scrub(copy);
    });
}

// Reports only the attempt to reconnect; loseConnection reports only the loss. A live connection
// loss reports both, in liveConnectionLost.
void SyntheticTrtcCloud::interruptConnection()
{
    post(0, [this] { forEachCallback([](ITRTCCloudCallback *cb) { cb->onTryToReconnect(); }); });
}

void SyntheticTrtcCloud::loseConnection()
{
    post(0, [this] { forEachCallback([](ITRTCCloudCallback *cb) { cb->onConnectionLost(); }); });
}

// Unlike liveRejoined, this does not ask whether a room is entered: the scripted event is reported
// in either case.
void SyntheticTrtcCloud::recoverConnection()
{
    post(0, [this] { forEachCallback([](ITRTCCloudCallback *cb) { cb->onConnectionRecovery(); }); });
}

void SyntheticTrtcCloud::makeCameraBusy()
{
    // Only the error is reported; the capture state stays as it is, so local frames are not
    // stopped by this.
    post(0, [this] { deliverError(ERR_CAMERA_OCCUPY, "camera occupied"); });
}

// The structures handed to the callbacks point into vectors of this method, so the arrays are
// valid only while onStatistics runs.
void SyntheticTrtcCloud::deliverStats(const StatsReport &report)
{
    TRTCStatistics stats;
    stats.upLoss = uint32_t(report.upLossPercent);
    stats.downLoss = uint32_t(report.downLossPercent);
    stats.appCpu = uint32_t(report.appCpuPercent);
    stats.systemCpu = uint32_t(report.totalCpuPercent);
    stats.rtt = uint32_t(report.rttMs);
    // One entry exists even without a local stream, which keeps the pointer valid;
    // localStatisticsArraySize then says 0 and the entry must not be read.
    std::vector<TRTCLocalStatistics> local(1);
    local[0].frameRate = uint32_t(report.sentFrameRate);
    local[0].videoBitrate = uint32_t(report.sentBitrateKbps);
    {
        // m_mutex is not recursive, so it covers just the copying of the size and is free again
        // before the callbacks run, which may call back into the cloud.
        std::lock_guard<std::mutex> guard(m_mutex);
        local[0].width = uint32_t(m_local.width);
        local[0].height = uint32_t(m_local.height);
    }
    stats.localStatisticsArray = local.data();
    stats.localStatisticsArraySize = report.hasLocalStream ? 1 : 0;
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onStatistics(stats); });
    scrub(local[0]);
    scrub(stats);
}

void SyntheticTrtcCloud::deliverQuality(const QualityReport &local, const std::vector<QualityReport> &remotes)
{
    // All ids are stored before the first c_str is taken. Were the vector still growing, its
    // strings could move, and the pointers in the list would dangle.
    std::vector<std::string> ids;
    for (const QualityReport &remote : remotes)
        ids.push_back(std::to_string(remote.uid));
    // One spare entry keeps the pointer valid for a list with count 0.
    std::vector<TRTCQualityInfo> list(remotes.size() + 1);
    for (size_t i = 0; i < remotes.size(); ++i) {
        list[i].userId = ids[i].c_str();
        // The larger number is the worse quality, so one value stands for both directions: sending
        // at 2 and receiving at 4 is reported as 4.
        list[i].quality = TRTCQuality(std::max(remotes[i].txQuality, remotes[i].rxQuality));
    }
    TRTCQualityInfo own;
    own.quality = TRTCQuality(std::max(local.txQuality, local.rxQuality));
    // The count is that of the members, not list.size(), which includes the spare entry.
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onNetworkQuality(own, list.data(), uint32_t(remotes.size())); });
    for (std::string &id : ids)
        scrub(id);
    for (TRTCQualityInfo &info : list)
        scrub(info);
}

// Hands out the scripted levels in the vendor's range. Uid 0 stands for the own user and is sent
// as an empty id, as it is for local frames.
void SyntheticTrtcCloud::deliverVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total)
{
    std::vector<std::string> ids;
    for (const auto &speaker : speakers)
        ids.push_back(speaker.first == 0 ? std::string() : std::to_string(speaker.first));
    // The extra entry keeps the pointer valid when nobody speaks.
    std::vector<TRTCVolumeInfo> list(speakers.size() + 1);
    for (size_t i = 0; i < speakers.size(); ++i) {
        list[i].userId = ids[i].c_str();
        // The division cuts off the fraction: level 128 becomes 50, and 255 becomes 100.
        list[i].volume = percentOf(speakers[i].second);
    }
    forEachCallback([&](ITRTCCloudCallback *cb) {
        cb->onUserVoiceVolume(list.data(), uint32_t(speakers.size()), percentOf(total));
    });
    for (std::string &id : ids)
        scrub(id);
    for (TRTCVolumeInfo &info : list)
        scrub(info);
}

void SyntheticTrtcCloud::emitRemoteJoined(uint32_t uid)
{
    tellAboutMember(uid, [](ITRTCCloudCallback *cb, const char *id) { cb->onRemoteUserEnterRoom(id); });
}

void SyntheticTrtcCloud::emitRemoteLeft(uint32_t uid, int reason)
{
    // The reason goes through unchanged, so a caller has to pass the vendor's numbers, as
    // liveRemoteLeft does with kLeftRoom and kTimedOut.
    tellAboutMember(uid, [reason](ITRTCCloudCallback *cb, const char *id) { cb->onRemoteUserLeaveRoom(id, reason); });
}

// A member that joins without video or audio is simply never reported available.
void SyntheticTrtcCloud::emitRemoteVideo(uint32_t uid, bool available, bool atJoin)
{
    // Only the pair "at join" and "not available" is silent. A stream that ends later comes with
    // atJoin false and is reported.
    if (!(atJoin && !available))
        tellAboutMember(
            uid, [available](ITRTCCloudCallback *cb, const char *id) { cb->onUserVideoAvailable(id, available); });
}

void SyntheticTrtcCloud::emitRemoteAudio(uint32_t uid, bool available, bool atJoin)
{
    if (!(atJoin && !available))
        tellAboutMember(
            uid, [available](ITRTCCloudCallback *cb, const char *id) { cb->onUserAudioAvailable(id, available); });
}

void SyntheticTrtcCloud::emitDeviceChange(DeviceKind kind, const std::string &id, bool added)
{
    std::string deviceId = id;
    // A kind that is neither microphone nor speaker is reported as a camera, so a new DeviceKind
    // would need its own case here.
    const TRTCDeviceType type = kind == DeviceKind::Microphone ? TRTCDeviceTypeMic
        : kind == DeviceKind::Speaker                          ? TRTCDeviceTypeSpeaker
                                                               : TRTCDeviceTypeCamera;
    const TRTCDeviceState state = added ? TRTCDeviceStateAdd : TRTCDeviceStateRemove;
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onDeviceChange(deviceId.c_str(), type, state); });
    scrub(deviceId);
}

// Reports nothing outside a room. Inside one, the figures come either from the live back-end or
// from the script, never from both in the same round.
void SyntheticTrtcCloud::emitPeriodicReports()
{
    if (!inChannel())
        return;
    if (live() != nullptr) {
        emitLiveReports();
        return;
    }
    // scriptedReport also fills in the list of members, so the statistics and the quality list of
    // one round come from the same call.
    std::vector<RemoteUser> joined;
    const StatsReport report = scriptedReport(&joined);
    std::vector<QualityReport> remotes;
    for (const RemoteUser &user : joined)
        remotes.push_back({user.uid, TRTCQuality_Excellent, TRTCQuality_Excellent});
    deliverStats(report);
    // Scripted quality is constant: the own entry, with uid 0, and every member are excellent in
    // both directions, whatever loss the statistics show.
    deliverQuality({0, TRTCQuality_Excellent, TRTCQuality_Excellent}, remotes);
}

void SyntheticTrtcCloud::emitMixingFinished()
{
    forEachCallback([](ITRTCCloudCallback *cb) { cb->onPlayBGMComplete(ERR_NULL); });
}

// --- Frames ------------------------------------------------------------------------------------

// The render lock is taken before the checks, so that a call that stops a stream and then passes
// that lock is never followed by a frame of it.
ITRTCVideoRenderCallback *SyntheticTrtcCloud::renderTarget(uint32_t uid, bool local)
{
    // The result may be null while capturing too, when no local callback is registered; callers
    // have to test it in both cases.
    if (local)
        return isCapturing() ? m_localRender : nullptr;
    {
        // Here m_mutex is taken while the render lock is already held. Code that took the two in
        // the opposite order could deadlock with a frame in delivery.
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_viewsStarted.count(uid) == 0)
            return nullptr;
    }
    auto it = m_remoteRender.find(uid);
    return it == m_remoteRender.end() ? nullptr : it->second;
}

// Returns whether a frame was handed over: false while the camera is not capturing or when no
// local render callback is set.
bool SyntheticTrtcCloud::deliverLocalFrame(uint32_t counter)
{
    std::lock_guard<std::recursive_mutex> renderGuard(m_renderMutex);
    if (!isCapturing())
        return false;
    LocalFormat format;
    {
        // The format is copied under the lock, so width and height belong together even if another
        // thread changes the format meanwhile.
        std::lock_guard<std::mutex> guard(m_mutex);
        format = m_local;
    }
    return deliverFrame(std::string(), m_localRender, ownUid(), counter, format.width, format.height);
}

bool SyntheticTrtcCloud::deliverRemoteFrame(uint32_t uid, uint32_t counter)
{
    std::lock_guard<std::recursive_mutex> renderGuard(m_renderMutex);
    int width;
    int height;
    {
        // The lock ends with this block because renderTarget takes the same non-recursive mutex
        // again; calling it from inside would block forever.
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_remotes.find(uid);
        if (it == m_remotes.end() || !it->second.joined || !it->second.user.video)
            return false;
        width = it->second.user.width;
        height = it->second.user.height;
    }
    ITRTCVideoRenderCallback *target = renderTarget(uid, false);
    if (target == nullptr)
        return false;
    return deliverFrame(std::to_string(uid), target, uid, counter, width, height);
}

// Builds one I420 test picture and lends it to the callback, damaged on purpose if the script asks
// for that. The callers hold the render lock throughout, so a callback cannot be unregistered in
// the middle of a frame.
bool SyntheticTrtcCloud::deliverFrame(
    const std::string &userId, ITRTCVideoRenderCallback *target, uint32_t uid, uint32_t counter, int width, int height)
{
    if (target == nullptr)
        return false;
    MalformedFrame kind = MalformedFrame::ZeroSize;
    // Local frames are looked up under 0, not under the own uid. The value of kind counts only
    // when malformed is true.
    const bool malformed = takeMalformed(userId.empty() ? 0u : uid, &kind);
    if (malformed && kind == MalformedFrame::OddSize) {
        // Setting the lowest bit makes an even size odd and leaves an odd one alone: 640x360
        // becomes 641x361. It happens before the lengths are computed, so the buffer fits the odd
        // size.
        width |= 1;
        height |= 1;
    }
    const size_t lumaSize = size_t(width) * size_t(height);
    const size_t chromaSize = size_t(chromaWidth(width)) * size_t(chromaHeight(height));
    // A 640x360 frame has 230400 luma bytes and two chroma planes of 57600, together 345600.
    // ShortBuffer cuts this to 230400 while the frame still claims 640x360.
    size_t length = lumaSize + 2 * chromaSize;
    if (malformed && kind == MalformedFrame::ZeroSize)
        length = 0;
    else if (malformed && kind == MalformedFrame::ShortBuffer)
        length = lumaSize; // the chroma planes are missing
    // Exactly length bytes, so a reader that trusts the size instead of the length runs off the end.
    std::vector<uint8_t> buffer(length);
    // The planes are laid out by length, so the pattern is written only where the buffer has room.
    // A ZeroSize frame matches neither branch and gets no pattern.
    if (length == lumaSize + 2 * chromaSize) {
        I420Planes planes {buffer.data(), buffer.data() + lumaSize, buffer.data() + lumaSize + chromaSize, width,
            chromaWidth(width), chromaWidth(width)};
        fillPattern(planes, width, height, uid, counter);
    } else if (length == lumaSize) {
        I420Planes planes {buffer.data(), nullptr, nullptr, width, 0, 0};
        fillPattern(planes, width, height, uid, counter);
    }
    std::string id = userId;
    TRTCVideoFrame frame;
    frame.videoFormat = TRTCVideoPixelFormat_I420;
    frame.bufferType = TRTCVideoBufferType_Buffer;
    // A ZeroSize frame is empty in every respect: null data, length 0 and a size of 0x0.
    frame.data = length == 0 ? nullptr : reinterpret_cast<char *>(buffer.data());
    frame.length = uint32_t(length);
    frame.width = malformed && kind == MalformedFrame::ZeroSize ? 0 : uint32_t(width);
    frame.height = malformed && kind == MalformedFrame::ZeroSize ? 0 : uint32_t(height);
    frame.timestamp = uint64_t(nowMs());
    target->onRenderVideoFrame(id.c_str(), TRTCVideoStreamTypeBig, &frame);
    // The picture was lent for the call only. It is overwritten here and freed on return, so a
    // receiver must have copied what it wants to keep.
    std::fill(buffer.begin(), buffer.end(), uint8_t(0xEE));
    scrub(id);
    scrub(frame);
    // A malformed frame counts as delivered as well.
    return true;
}

// --- Live back-end ------------------------------------------------------------------------------

void SyntheticTrtcCloud::enterLiveRoom(uint32_t roomId, const std::string &userSig, uint32_t uid, uint64_t generation)
{
    // The start time belongs to the event thread, so it is set there. It is posted before join is
    // called, because liveJoined subtracts it on that same thread.
    post(0, [this] { m_enterStartedMs = nowMs(); });
    live()->join(std::to_string(roomId), userSig, uid, generation);
    // Brings the camera and microphone states chosen before the entry into the new room.
    updateLiveMedia();
}

// Passes on the whole current state instead of one change, so it can be called after any change,
// and repeated calls do not start a running camera check again. A live back-end must exist.
void SyntheticTrtcCloud::updateLiveMedia()
{
    const bool capturing = isCapturing();
    live()->setLocalVideo(capturing);
    live()->setLocalAudio(localAudioOn());
    // Outside a room the preview shows the camera through a check of its own; in a room it shows
    // the pictures of the own stream.
    if (!capturing)
        live()->stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Camera);
    else if (!live()->deviceCheckRunning(liveRtc::LiveDeviceTest::Check::Camera))
        live()->startDeviceCheck(liveRtc::LiveDeviceTest::Check::Camera, {}, nullptr);
}

// The generation is the one enterLiveRoom gave to join; if completeJoin turns it down, nothing is
// reported. An entry finished within the same millisecond is reported as 1, since 0 would not be
// positive.
void SyntheticTrtcCloud::liveJoined(uint64_t generation)
{
    if (!completeJoin(generation))
        return;
    const int64_t now = nowMs();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_enteredAtMs = now;
    }
    // A positive result is the time the entry took.
    const int elapsed = int(std::clamp<int64_t>(now - m_enterStartedMs, 1, 0x7FFFFFFF));
    forEachCallback([elapsed](ITRTCCloudCallback *cb) { cb->onEnterRoom(elapsed); });
}

void SyntheticTrtcCloud::liveRejoined()
{
    // A reconnection that completes after the room was left is not reported.
    if (inChannel())
        forEachCallback([](ITRTCCloudCallback *cb) { cb->onConnectionRecovery(); });
}

// The same code goes out twice: first as an error with its text, then as the result of the entry,
// in the place where liveJoined reports the elapsed time.
void SyntheticTrtcCloud::liveJoinFailed(bool keyRefused, const std::string &reason)
{
    const int code = keyRefused ? ERR_USER_SIG_INVALID : ERR_ROOM_ENTER_FAIL;
    deliverError(code, reason);
    forEachCallback([code](ITRTCCloudCallback *cb) { cb->onEnterRoom(code); });
}

void SyntheticTrtcCloud::liveRemoteLeft(uint32_t uid, liveRtc::LeaveReason reason)
{
    if (!inChannel())
        return;
    // The streams are reported as ended before the member leaves, so no callback hears about media
    // of a member already gone. The last argument is false because the emitters would otherwise
    // swallow the message.
    emitRemoteVideo(uid, false, false);
    emitRemoteAudio(uid, false, false);
    emitRemoteLeft(uid, reason == liveRtc::LeaveReason::Quit ? kLeftRoom : kTimedOut);
}

void SyntheticTrtcCloud::liveConnectionLost()
{
    if (!inChannel())
        return;
    // Both calls go to one callback before the next callback hears anything, with the loss first
    // and the attempt to reconnect after it.
    forEachCallback([](ITRTCCloudCallback *cb) {
        cb->onConnectionLost();
        cb->onTryToReconnect();
    });
}

void SyntheticTrtcCloud::liveLocalMediaFailed()
{
    // Camera and microphone failures share this one code; only the text mentions both.
    deliverError(ERR_CAMERA_START_FAIL, "the camera or microphone could not be started");
}

// The vendor hands frames packed (the Y plane, then U and V, each at its own width) to the render
// callback registered for the member, and only while its view runs.
void SyntheticTrtcCloud::liveFrame(uint32_t uid, bool local, const liveRtc::LiveVideoFrame &frame)
{
    // The sizes are cast to size_t below, where a negative one would become a huge length.
    if (frame.width <= 0 || frame.height <= 0 || frame.y == nullptr || frame.u == nullptr || frame.v == nullptr)
        return;
    // This lock guards m_packed as well as the callback, so two frames arriving together cannot
    // mix in the buffer.
    std::lock_guard<std::recursive_mutex> renderGuard(m_renderMutex);
    ITRTCVideoRenderCallback *target = renderTarget(uid, local);
    if (target == nullptr)
        return;
    const int chromaW = chromaWidth(frame.width);
    const int chromaH = chromaHeight(frame.height);
    const size_t lumaSize = size_t(frame.width) * size_t(frame.height);
    const size_t chromaSize = size_t(chromaW) * size_t(chromaH);
    m_packed.resize(lumaSize + 2 * chromaSize);
    // Rows are copied one at a time because a source row may be longer than the picture. With
    // width 640 and stride 704, row 2 is read from byte 1408 and written at byte 1280.
    const auto copyPlane = [](uint8_t *to, const uint8_t *from, int stride, int width, int height) {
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
    out.data = reinterpret_cast<char *>(m_packed.data());
    out.length = uint32_t(m_packed.size());
    out.width = uint32_t(frame.width);
    out.height = uint32_t(frame.height);
    out.timestamp = uint64_t(nowMs());
    // The data points into m_packed, which the next live frame overwrites, so the receiver must
    // copy it during the call.
    target->onRenderVideoFrame(id.c_str(), TRTCVideoStreamTypeBig, &out);
}

void SyntheticTrtcCloud::emitLiveReports()
{
    const liveRtc::LiveSnapshot snapshot = live()->snapshot();
    const liveRtc::LiveStats &stats = snapshot.stats;
    const bool capturing = isCapturing();

    TRTCStatistics out;
    // Negative readings are raised to 0 first, here and below, because converting a negative
    // double to an unsigned type is undefined and a negative int would turn into a huge number.
    out.upLoss = uint32_t(std::max(0.0, stats.upLossPercent));
    out.downLoss = uint32_t(std::max(0.0, stats.downLossPercent));
    out.appCpu = uint32_t(std::max(0.0, snapshot.appCpuPercent));
    out.systemCpu = uint32_t(std::max(0.0, snapshot.totalCpuPercent));
    out.rtt = uint32_t(std::max(0, stats.rttMs));
    std::vector<TRTCLocalStatistics> local(1);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        local[0].width = uint32_t(m_local.width);
        local[0].height = uint32_t(m_local.height);
    }
    local[0].frameRate = uint32_t(std::max(0, stats.sentFps));
    local[0].videoBitrate = uint32_t(std::max(0, stats.sentKbps));
    out.localStatisticsArray = local.data();
    out.localStatisticsArraySize = capturing ? 1 : 0;
    // One spare entry keeps the pointers valid for lists with count 0.
    std::vector<std::string> ids;
    std::vector<TRTCRemoteStatistics> remotes(stats.remotes.size() + 1);
    std::vector<TRTCQualityInfo> qualities(stats.remotes.size() + 1);
    // The ids are complete before any c_str is taken, since growing the vector could move the
    // texts. The statistics and the quality list then share the same pointers.
    for (const auto &entry : stats.remotes)
        ids.push_back(std::to_string(entry.first));
    // Counts along with the loop. ids[i] belongs to the entry because both loops walk the same
    // unchanged snapshot in the same order.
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
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onStatistics(out); });

    TRTCQualityInfo own;
    // The worse direction decides: 0.5 % lost upwards and 5 % downwards gives quality 3.
    own.quality = qualityOf(std::max(stats.upLossPercent, stats.downLossPercent));
    forEachCallback(
        [&](ITRTCCloudCallback *cb) { cb->onNetworkQuality(own, qualities.data(), uint32_t(stats.remotes.size())); });
}

} // namespace synthrtc
