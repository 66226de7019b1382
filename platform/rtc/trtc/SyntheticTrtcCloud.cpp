#include "platform/rtc/trtc/SyntheticTrtcCloud.h"

#include "platform/rtc/synthetic/SyntheticPattern.h"
#include "platform/rtc/trtc/LiveTrtcBridge.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace synthrtc {

namespace {

void scrub(std::string &text)
{
    std::fill(text.begin(), text.end(), '#');
}

template<typename Record> void scrub(Record &record)
{
    std::memset(static_cast<void *>(&record), 0xEE, sizeof record);
}

// User ids travel as decimal texts; anything else names no scripted member.
bool parseUid(const char *userId, uint32_t &uid)
{
    if (userId == nullptr || userId[0] < '0' || userId[0] > '9')
        return false;
    char *end = nullptr;
    const unsigned long long value = std::strtoull(userId, &end, 10);
    if (*end != '\0' || value == 0 || value > 0xFFFFFFFFull)
        return false;
    uid = uint32_t(value);
    return true;
}

// Levels are scripted as 0-255; this vendor reports 0-100.
uint32_t percentOf(int level)
{
    return uint32_t(level * 100 / 255);
}

class SyntheticTrtcDeviceCollection final : public ITRTCDeviceCollection
{
public:
    explicit SyntheticTrtcDeviceCollection(std::vector<DeviceRecord> devices)
        : m_devices(std::move(devices))
    { }
    uint32_t getCount() override { return uint32_t(m_devices.size()); }
    const char *getDeviceName(uint32_t index) override
    {
        return index < m_devices.size() ? m_devices[index].name.c_str() : "";
    }
    const char *getDevicePID(uint32_t index) override
    {
        return index < m_devices.size() ? m_devices[index].id.c_str() : "";
    }
    void release() override { delete this; }

private:
    ~SyntheticTrtcDeviceCollection() override = default;
    std::vector<DeviceRecord> m_devices;
};

} // namespace

SyntheticTrtcCloud::SyntheticTrtcCloud()
    : SyntheticEngineBase("trtc")
{
    // The microphone starts only with startLocalAudio.
    setLocalAudioOn(false);
    goLiveWhenWanted();
}

void SyntheticTrtcCloud::goLiveWhenWanted()
{
    if (m_live || inChannel())
        return;
    const liveRtc::LiveMediaConfig config = liveRtc::liveMediaConfig();
    if (!liveRtc::wantsLive(config))
        return;
    m_live = std::make_unique<LiveTrtcBridge>(*this, config);
    // Without the live media plugin the bridge has nothing behind it: the engine stays synthetic.
    if (!m_live->hasLive()) {
        m_live.reset();
        return;
    }
    m_live->live().publishDevices();
    takeLocalFramesFromOutside();
}

SyntheticTrtcCloud::~SyntheticTrtcCloud()
{
    m_live.reset();
    shutdown();
}

bool SyntheticTrtcCloud::call(const std::string &name, std::initializer_list<std::string> args)
{
    // Calls without a result: an injected failure makes the call do nothing.
    return !recordCall(name, args, nullptr);
}

void SyntheticTrtcCloud::addCallback(ITRTCCloudCallback *callback)
{
    if (!call("addCallback", {callback == nullptr ? "null" : "callback"}) || callback == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_callbackMutex);
    if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end())
        m_callbacks.push_back(callback);
}

void SyntheticTrtcCloud::removeCallback(ITRTCCloudCallback *callback)
{
    recordCall("removeCallback", {callback == nullptr ? "null" : "callback"}, nullptr);
    std::lock_guard<std::recursive_mutex> guard(m_callbackMutex);
    m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), callback), m_callbacks.end());
}

void SyntheticTrtcCloud::enterRoom(const TRTCParams &params, TRTCAppScene scene)
{
    // The signature is a credential: the journal tells only whether one was given.
    const std::string sig = params.userSig == nullptr || params.userSig[0] == '\0' ? "" : "<userSig>";
    if (!call("enterRoom",
            {std::to_string(params.sdkAppId), text(params.userId), sig, std::to_string(params.roomId),
                std::to_string(params.role), std::to_string(scene)}))
        return;
    const int delay = timing().joinDelayMs;
    if (params.sdkAppId == 0 || params.userId == nullptr || params.userId[0] == '\0') {
        post(delay, [this] {
            deliverError(ERR_INVALID_SDK_APPID, "invalid sdkAppId or userId");
            forEachCallback([](ITRTCCloudCallback *cb) { cb->onEnterRoom(ERR_ROOM_ENTER_FAIL); });
        });
        return;
    }
    uint32_t uid = 0;
    parseUid(params.userId, uid);
    // The engine is made at start-up; the class information may have named a media server since.
    goLiveWhenWanted();
    const uint64_t generation = beginJoin(std::to_string(params.roomId), uid);
    if (m_live) {
        // The signature opens the class's room on the media server; the entry is reported from there.
        m_live->enter(
            params.roomId, params.userSig == nullptr ? std::string() : std::string(params.userSig), uid, generation);
        return;
    }
    post(delay, [this, generation, delay] {
        if (!completeJoin(generation))
            return;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_enteredAtMs = nowMs();
        }
        forEachCallback([delay](ITRTCCloudCallback *cb) { cb->onEnterRoom(delay > 0 ? delay : 1); });
    });
}

void SyntheticTrtcCloud::exitRoom()
{
    if (!call("exitRoom", {}))
        return;
    const bool wasActive = beginLeave();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_viewsStarted.clear();
        m_mutedAudio.clear();
    }
    if (m_live) {
        m_live->live().leave();
        m_live->updateLocalMedia(); // a preview that goes on shows the camera again
    }
    if (wasActive)
        post(timing().leaveDelayMs, [this] { forEachCallback([](ITRTCCloudCallback *cb) { cb->onExitRoom(0); }); });
}

void SyntheticTrtcCloud::setVideoEncoderParam(const TRTCVideoEncParam &params)
{
    if (!call("setVideoEncoderParam",
            {std::to_string(params.videoResolution), std::to_string(params.resMode), std::to_string(params.videoFps),
                std::to_string(params.videoBitrate), std::to_string(params.minVideoBitrate),
                flag(params.enableAdjustRes)}))
        return;
    int width = 320;
    int height = 240;
    if (params.videoResolution == TRTCVideoResolution_640_480) {
        width = 640;
        height = 480;
    } else if (params.videoResolution == TRTCVideoResolution_1280_720) {
        width = 1280;
        height = 720;
    }
    if (params.resMode == TRTCVideoResolutionModePortrait)
        std::swap(width, height);
    setLocalVideoFormat(width, height, 0, params.videoFps > 0 && params.videoFps <= 60 ? int(params.videoFps) : 15);
}

void SyntheticTrtcCloud::startLocalPreview(TXView rendView)
{
    if (!call("startLocalPreview", {pointer(rendView)}))
        return;
    setPreviewing(true);
    if (m_live)
        m_live->updateLocalMedia();
}

void SyntheticTrtcCloud::stopLocalPreview()
{
    if (!call("stopLocalPreview", {}))
        return;
    setPreviewing(false);
    if (m_live)
        m_live->updateLocalMedia();
}

void SyntheticTrtcCloud::muteLocalVideo(bool mute)
{
    if (!call("muteLocalVideo", {flag(mute)}))
        return;
    setLocalVideoOn(!mute);
    if (m_live)
        m_live->updateLocalMedia();
    std::lock_guard<std::recursive_mutex> barrier(m_renderMutex);
}

void SyntheticTrtcCloud::startRemoteView(const char *userId, TXView rendView)
{
    uint32_t uid = 0;
    if (!call("startRemoteView", {text(userId), pointer(rendView)}) || !parseUid(userId, uid))
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_viewsStarted.insert(uid);
    }
    if (m_live)
        m_live->live().setPeerVideo(uid, false);
}

void SyntheticTrtcCloud::stopRemoteView(const char *userId)
{
    uint32_t uid = 0;
    if (!call("stopRemoteView", {text(userId)}) || !parseUid(userId, uid))
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_viewsStarted.erase(uid);
    }
    // A view nobody shows is not received either.
    if (m_live)
        m_live->live().setPeerVideo(uid, true);
    std::lock_guard<std::recursive_mutex> barrier(m_renderMutex);
}

void SyntheticTrtcCloud::startLocalAudio()
{
    if (!call("startLocalAudio", {}))
        return;
    setLocalAudioOn(true);
    if (m_live)
        m_live->updateLocalMedia();
}

void SyntheticTrtcCloud::stopLocalAudio()
{
    if (!call("stopLocalAudio", {}))
        return;
    setLocalAudioOn(false);
    if (m_live)
        m_live->updateLocalMedia();
}

void SyntheticTrtcCloud::muteRemoteAudio(const char *userId, bool mute)
{
    uint32_t uid = 0;
    if (!call("muteRemoteAudio", {text(userId), flag(mute)}) || !parseUid(userId, uid))
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (mute)
            m_mutedAudio.insert(uid);
        else
            m_mutedAudio.erase(uid);
    }
    if (m_live)
        m_live->live().setPeerAudio(uid, mute);
}

void SyntheticTrtcCloud::enableAudioVolumeEvaluation(uint32_t interval)
{
    if (call("enableAudioVolumeEvaluation", {std::to_string(interval)}))
        setVolumeInterval(interval > 0x7FFFFFFFu ? 0x7FFFFFFF : int(interval));
}

int SyntheticTrtcCloud::setLocalVideoRenderCallback(
    TRTCVideoPixelFormat pixelFormat, TRTCVideoBufferType bufferType, ITRTCVideoRenderCallback *callback)
{
    int injected = 0;
    if (recordCall("setLocalVideoRenderCallback",
            {std::to_string(pixelFormat), std::to_string(bufferType), callback == nullptr ? "null" : "callback"},
            &injected))
        return injected;
    if (callback != nullptr && (pixelFormat != TRTCVideoPixelFormat_I420 || bufferType != TRTCVideoBufferType_Buffer))
        return -1; // the only delivery this stand-in makes
    std::lock_guard<std::recursive_mutex> guard(m_renderMutex);
    m_localRender = callback;
    return 0;
}

int SyntheticTrtcCloud::setRemoteVideoRenderCallback(const char *userId, TRTCVideoPixelFormat pixelFormat,
    TRTCVideoBufferType bufferType, ITRTCVideoRenderCallback *callback)
{
    int injected = 0;
    if (recordCall("setRemoteVideoRenderCallback",
            {text(userId), std::to_string(pixelFormat), std::to_string(bufferType),
                callback == nullptr ? "null" : "callback"},
            &injected))
        return injected;
    uint32_t uid = 0;
    if (!parseUid(userId, uid))
        return -1;
    if (callback != nullptr && (pixelFormat != TRTCVideoPixelFormat_I420 || bufferType != TRTCVideoBufferType_Buffer))
        return -1;
    std::lock_guard<std::recursive_mutex> guard(m_renderMutex);
    if (callback == nullptr)
        m_remoteRender.erase(uid);
    else
        m_remoteRender[uid] = callback;
    return 0;
}

void SyntheticTrtcCloud::startScreenCapture(TXView sourceWindow)
{
    call("startScreenCapture", {pointer(sourceWindow)});
}

void SyntheticTrtcCloud::stopScreenCapture()
{
    call("stopScreenCapture", {});
}

void SyntheticTrtcCloud::playBGM(const char *path)
{
    if (call("playBGM", {text(path)}) && path != nullptr && path[0] != '\0')
        startMixing(path);
}

void SyntheticTrtcCloud::stopBGM()
{
    if (call("stopBGM", {}))
        stopMixing();
}

void SyntheticTrtcCloud::pauseBGM()
{
    if (call("pauseBGM", {}))
        pauseMixing(true);
}

void SyntheticTrtcCloud::resumeBGM()
{
    if (call("resumeBGM", {}))
        pauseMixing(false);
}

uint32_t SyntheticTrtcCloud::getBGMDuration(const char *path)
{
    int injected = 0;
    if (recordCall("getBGMDuration", {text(path)}, &injected))
        return uint32_t(injected);
    return path == nullptr || path[0] == '\0' ? 0 : uint32_t(mixingLengthMs());
}

void SyntheticTrtcCloud::setBGMPosition(uint32_t pos)
{
    if (call("setBGMPosition", {std::to_string(pos)}))
        setMixingPosition(pos > 0x7FFFFFFFu ? -1 : int(pos));
}

void SyntheticTrtcCloud::startSpeedTest(uint32_t sdkAppId, const char *userId, const char *userSig)
{
    const std::string sig = userSig == nullptr || userSig[0] == '\0' ? "" : "<userSig>";
    if (!call("startSpeedTest", {std::to_string(sdkAppId), text(userId), sig}))
        return;
    std::vector<int> sequence;
    uint64_t generation;
    int step;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        sequence = m_speedTestSequence.empty() ? std::vector<int> {TRTCQuality_Excellent} : m_speedTestSequence;
        generation = ++m_speedTestGeneration;
        step = m_timing.speedTestStepMs;
    }
    const uint32_t total = uint32_t(sequence.size());
    for (uint32_t i = 0; i < total; ++i) {
        post(int64_t(step) * (i + 1), [this, generation, quality = sequence[i], finished = i + 1, total] {
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                if (generation != m_speedTestGeneration)
                    return;
            }
            std::string ip = "127.0.0.1";
            TRTCSpeedTestResult result;
            result.ip = ip.c_str();
            result.quality = TRTCQuality(quality);
            result.rtt = 30;
            forEachCallback([&](ITRTCCloudCallback *cb) { cb->onSpeedTest(result, finished, total); });
            scrub(ip);
            scrub(result);
        });
    }
}

void SyntheticTrtcCloud::stopSpeedTest()
{
    if (!call("stopSpeedTest", {}))
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_speedTestGeneration;
}

ITRTCDeviceCollection *SyntheticTrtcCloud::deviceCollection(DeviceKind kind, const std::string &name)
{
    if (!call(name, {}))
        return nullptr;
    return new SyntheticTrtcDeviceCollection(devices(kind));
}

ITRTCDeviceCollection *SyntheticTrtcCloud::getMicDevicesList()
{
    return deviceCollection(DeviceKind::Microphone, "getMicDevicesList");
}

ITRTCDeviceCollection *SyntheticTrtcCloud::getSpeakerDevicesList()
{
    return deviceCollection(DeviceKind::Speaker, "getSpeakerDevicesList");
}

ITRTCDeviceCollection *SyntheticTrtcCloud::getCameraDevicesList()
{
    return deviceCollection(DeviceKind::Camera, "getCameraDevicesList");
}

void SyntheticTrtcCloud::setCurrentDevice(DeviceKind kind, const std::string &name, const char *id)
{
    if (call(name, {text(id)}) && m_live && id != nullptr && hasDevice(kind, id))
        m_live->live().selectDevice(int(kind), id);
}

void SyntheticTrtcCloud::setCurrentMicDevice(const char *micId)
{
    setCurrentDevice(DeviceKind::Microphone, "setCurrentMicDevice", micId);
}

void SyntheticTrtcCloud::setCurrentSpeakerDevice(const char *speakerId)
{
    setCurrentDevice(DeviceKind::Speaker, "setCurrentSpeakerDevice", speakerId);
}

void SyntheticTrtcCloud::setCurrentCameraDevice(const char *cameraId)
{
    setCurrentDevice(DeviceKind::Camera, "setCurrentCameraDevice", cameraId);
}

uint32_t SyntheticTrtcCloud::getCurrentSpeakerVolume()
{
    int injected = 0;
    if (recordCall("getCurrentSpeakerVolume", {}, &injected))
        return uint32_t(injected);
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_speakerVolume;
}

void SyntheticTrtcCloud::setCurrentSpeakerVolume(uint32_t volume)
{
    if (!call("setCurrentSpeakerVolume", {std::to_string(volume)}))
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_speakerVolume = volume > 100 ? 100 : volume;
}

void SyntheticTrtcCloud::setDeviceTest(const std::string &key, bool on, uint32_t interval, bool microphone)
{
    if (!on || interval == 0) {
        cancelPeriodic(key);
        return;
    }
    postPeriodic(key, interval, [this, microphone] {
        int level;
        if (m_live) {
            // Measured on the chosen microphone, or on the file as it plays to the chosen speaker.
            level = m_live->live().deviceCheckLevel(
                microphone ? liveRtc::LiveDeviceTest::Check::Microphone : liveRtc::LiveDeviceTest::Check::Speaker);
        } else {
            std::lock_guard<std::mutex> guard(m_mutex);
            level = microphone ? m_ownVolume : int(m_speakerVolume * 255 / 100);
        }
        const uint32_t percent = percentOf(level);
        forEachCallback([&](ITRTCCloudCallback *cb) {
            if (microphone)
                cb->onTestMicVolume(percent);
            else
                cb->onTestSpeakerVolume(percent);
        });
    });
}

void SyntheticTrtcCloud::startMicDeviceTest(uint32_t interval)
{
    if (!call("startMicDeviceTest", {std::to_string(interval)}))
        return;
    // A microphone that cannot be opened reports silence, as the vendor's check does.
    if (m_live && interval > 0)
        m_live->live().startDeviceCheck(liveRtc::LiveDeviceTest::Check::Microphone, {}, nullptr);
    setDeviceTest("mic-test", true, interval, true);
}

void SyntheticTrtcCloud::stopMicDeviceTest()
{
    if (!call("stopMicDeviceTest", {}))
        return;
    if (m_live)
        m_live->live().stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Microphone);
    setDeviceTest("mic-test", false, 0, true);
}

void SyntheticTrtcCloud::startSpeakerDeviceTest(const char *testAudioFilePath)
{
    if (!call("startSpeakerDeviceTest", {text(testAudioFilePath)}) || testAudioFilePath == nullptr
        || testAudioFilePath[0] == '\0')
        return;
    if (m_live)
        m_live->live().startDeviceCheck(liveRtc::LiveDeviceTest::Check::Speaker, testAudioFilePath, nullptr);
    setDeviceTest("speaker-test", true, uint32_t(timing().deviceTestPeriodMs), false);
}

void SyntheticTrtcCloud::stopSpeakerDeviceTest()
{
    if (!call("stopSpeakerDeviceTest", {}))
        return;
    if (m_live)
        m_live->live().stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Speaker);
    setDeviceTest("speaker-test", false, 0, false);
}

void SyntheticTrtcCloud::setLogDirPath(const char *path)
{
    call("setLogDirPath", {text(path)});
}

const char *SyntheticTrtcCloud::getSDKVersion()
{
    recordCall("getSDKVersion", {}, nullptr);
    return m_version.c_str();
}

// --- Controller with TRTC-kind callbacks -------------------------------------------------------

void SyntheticTrtcCloud::deliverError(int code, const std::string &message)
{
    std::string copy = message;
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onError(TXLiteAVError(code), copy.c_str(), nullptr); });
    scrub(copy);
}

void SyntheticTrtcCloud::raiseError(int code, const std::string &message)
{
    post(0, [this, code, message] { deliverError(code, message); });
}

void SyntheticTrtcCloud::raiseWarning(int code, const std::string &message)
{
    post(0, [this, code, message] {
        std::string copy = message;
        forEachCallback([&](ITRTCCloudCallback *cb) { cb->onWarning(TXLiteAVWarning(code), copy.c_str(), nullptr); });
        scrub(copy);
    });
}

void SyntheticTrtcCloud::interruptConnection()
{
    post(0, [this] { forEachCallback([](ITRTCCloudCallback *cb) { cb->onTryToReconnect(); }); });
}

void SyntheticTrtcCloud::loseConnection()
{
    post(0, [this] { forEachCallback([](ITRTCCloudCallback *cb) { cb->onConnectionLost(); }); });
}

void SyntheticTrtcCloud::recoverConnection()
{
    post(0, [this] { forEachCallback([](ITRTCCloudCallback *cb) { cb->onConnectionRecovery(); }); });
}

void SyntheticTrtcCloud::makeCameraBusy()
{
    post(0, [this] { deliverError(ERR_CAMERA_OCCUPY, "camera occupied"); });
}

void SyntheticTrtcCloud::reportStatistics(const StatsReport &report)
{
    post(0, [this, report] { deliverStats(report); });
}

void SyntheticTrtcCloud::reportNetworkQuality(const QualityReport &local, const std::vector<QualityReport> &remotes)
{
    post(0, [this, local, remotes] { deliverQuality(local, remotes); });
}

void SyntheticTrtcCloud::reportVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total)
{
    post(0, [this, speakers, total] { deliverVolumes(speakers, total); });
}

void SyntheticTrtcCloud::deliverStats(const StatsReport &report)
{
    TRTCStatistics stats;
    stats.upLoss = uint32_t(report.upLossPercent);
    stats.downLoss = uint32_t(report.downLossPercent);
    stats.appCpu = uint32_t(report.appCpuPercent);
    stats.systemCpu = uint32_t(report.totalCpuPercent);
    stats.rtt = uint32_t(report.rttMs);
    std::vector<TRTCLocalStatistics> local(1);
    local[0].frameRate = uint32_t(report.sentFrameRate);
    local[0].videoBitrate = uint32_t(report.sentBitrateKbps);
    {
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
    std::vector<std::string> ids;
    for (const QualityReport &remote : remotes)
        ids.push_back(std::to_string(remote.uid));
    // One spare entry keeps the pointer valid for a list with count 0.
    std::vector<TRTCQualityInfo> list(remotes.size() + 1);
    for (size_t i = 0; i < remotes.size(); ++i) {
        list[i].userId = ids[i].c_str();
        list[i].quality = TRTCQuality(std::max(remotes[i].txQuality, remotes[i].rxQuality));
    }
    TRTCQualityInfo own;
    own.quality = TRTCQuality(std::max(local.txQuality, local.rxQuality));
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onNetworkQuality(own, list.data(), uint32_t(remotes.size())); });
    for (std::string &id : ids)
        scrub(id);
    for (TRTCQualityInfo &info : list)
        scrub(info);
}

void SyntheticTrtcCloud::deliverVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total)
{
    std::vector<std::string> ids;
    for (const auto &speaker : speakers)
        ids.push_back(speaker.first == 0 ? std::string() : std::to_string(speaker.first));
    std::vector<TRTCVolumeInfo> list(speakers.size() + 1);
    for (size_t i = 0; i < speakers.size(); ++i) {
        list[i].userId = ids[i].c_str();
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
    std::string id = std::to_string(uid);
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onRemoteUserEnterRoom(id.c_str()); });
    scrub(id);
}

void SyntheticTrtcCloud::emitRemoteLeft(uint32_t uid, int reason)
{
    std::string id = std::to_string(uid);
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onRemoteUserLeaveRoom(id.c_str(), reason); });
    scrub(id);
}

// A member that joins without video or audio is simply never reported available.
void SyntheticTrtcCloud::emitRemoteVideo(uint32_t uid, bool available, bool atJoin)
{
    if (atJoin && !available)
        return;
    std::string id = std::to_string(uid);
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onUserVideoAvailable(id.c_str(), available); });
    scrub(id);
}

void SyntheticTrtcCloud::emitRemoteAudio(uint32_t uid, bool available, bool atJoin)
{
    if (atJoin && !available)
        return;
    std::string id = std::to_string(uid);
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onUserAudioAvailable(id.c_str(), available); });
    scrub(id);
}

void SyntheticTrtcCloud::emitDeviceChange(DeviceKind kind, const std::string &id, bool added)
{
    std::string deviceId = id;
    const TRTCDeviceType type = kind == DeviceKind::Microphone ? TRTCDeviceTypeMic
        : kind == DeviceKind::Speaker                          ? TRTCDeviceTypeSpeaker
                                                               : TRTCDeviceTypeCamera;
    const TRTCDeviceState state = added ? TRTCDeviceStateAdd : TRTCDeviceStateRemove;
    forEachCallback([&](ITRTCCloudCallback *cb) { cb->onDeviceChange(deviceId.c_str(), type, state); });
    scrub(deviceId);
}

void SyntheticTrtcCloud::emitPeriodicReports()
{
    if (m_live) {
        m_live->emitPeriodicReports();
        return;
    }
    if (!inChannel())
        return;
    StatsReport report;
    report.appCpuPercent = 6;
    report.totalCpuPercent = 21;
    report.rttMs = 30;
    const bool capturing = isCapturing();
    std::vector<QualityReport> remotes;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        report.sentFrameRate = capturing ? m_local.fps : 0;
        report.sentBitrateKbps = capturing ? 400 : 0;
        for (const auto &entry : m_remotes) {
            if (entry.second.joined)
                remotes.push_back({entry.first, TRTCQuality_Excellent, TRTCQuality_Excellent});
        }
    }
    // Local statistics only while the camera sends, as a vendor does.
    report.hasLocalStream = capturing;
    deliverStats(report);
    deliverQuality({0, TRTCQuality_Excellent, TRTCQuality_Excellent}, remotes);
}

void SyntheticTrtcCloud::emitVolumes()
{
    if (m_live) {
        m_live->emitVolumes();
        return;
    }
    if (!inChannel())
        return;
    const bool audioOn = localAudioOn();
    std::vector<std::pair<uint32_t, int>> speakers;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        speakers.emplace_back(0u, audioOn ? m_ownVolume : 0);
        for (const auto &entry : m_remotes) {
            if (entry.second.joined && entry.second.user.audio && m_mutedAudio.count(entry.first) == 0)
                speakers.emplace_back(entry.first, entry.second.user.volume);
        }
    }
    int total = 0;
    for (const auto &speaker : speakers)
        total = std::max(total, speaker.second);
    deliverVolumes(speakers, total);
}

void SyntheticTrtcCloud::emitMixingFinished()
{
    forEachCallback([](ITRTCCloudCallback *cb) { cb->onPlayBGMComplete(ERR_NULL); });
}

// --- Frames ------------------------------------------------------------------------------------

// The render lock is taken before the checks, so that a call that stops a stream and then passes
// that lock is never followed by a frame of it.
bool SyntheticTrtcCloud::deliverLocalFrame(uint32_t counter)
{
    std::lock_guard<std::recursive_mutex> renderGuard(m_renderMutex);
    if (!isCapturing())
        return false;
    LocalFormat format;
    {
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
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_remotes.find(uid);
        if (it == m_remotes.end() || !it->second.joined || !it->second.user.video || m_viewsStarted.count(uid) == 0)
            return false;
        width = it->second.user.width;
        height = it->second.user.height;
    }
    auto render = m_remoteRender.find(uid);
    if (render == m_remoteRender.end())
        return false;
    return deliverFrame(std::to_string(uid), render->second, uid, counter, width, height);
}

bool SyntheticTrtcCloud::deliverFrame(
    const std::string &userId, ITRTCVideoRenderCallback *target, uint32_t uid, uint32_t counter, int width, int height)
{
    if (target == nullptr)
        return false;
    bool malformed = false;
    MalformedFrame kind = MalformedFrame::ZeroSize;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_pendingMalformed.find(userId.empty() ? 0u : uid);
        if (it != m_pendingMalformed.end()) {
            malformed = true;
            kind = it->second;
            m_pendingMalformed.erase(it);
        }
    }
    if (malformed && kind == MalformedFrame::OddSize) {
        width |= 1;
        height |= 1;
    }
    const size_t lumaSize = size_t(width) * size_t(height);
    const size_t chromaSize = size_t(chromaWidth(width)) * size_t(chromaHeight(height));
    size_t length = lumaSize + 2 * chromaSize;
    if (malformed && kind == MalformedFrame::ZeroSize)
        length = 0;
    else if (malformed && kind == MalformedFrame::ShortBuffer)
        length = lumaSize; // the chroma planes are missing
    // Exactly length bytes, so a reader that trusts the size instead of the length runs off the end.
    std::vector<uint8_t> buffer(length);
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
    frame.data = length == 0 ? nullptr : reinterpret_cast<char *>(buffer.data());
    frame.length = uint32_t(length);
    frame.width = malformed && kind == MalformedFrame::ZeroSize ? 0 : uint32_t(width);
    frame.height = malformed && kind == MalformedFrame::ZeroSize ? 0 : uint32_t(height);
    frame.timestamp = uint64_t(nowMs());
    target->onRenderVideoFrame(id.c_str(), TRTCVideoStreamTypeBig, &frame);
    std::fill(buffer.begin(), buffer.end(), uint8_t(0xEE));
    scrub(id);
    scrub(frame);
    return true;
}

} // namespace synthrtc
