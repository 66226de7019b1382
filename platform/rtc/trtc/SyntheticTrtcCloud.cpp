/*
 * Implements the vendor's cloud interface on top of a shared engine base, with or without live
 * media. Calls are first recorded in the journal, where an injected failure can end them; they
 * then change the kept state. If a live engine exists, the new state is passed on to it, otherwise
 * posted tasks and timers produce the outcomes. Callbacks, render targets and room state each have
 * their own mutex, and m_mutex must be released before m_renderMutex is taken.
 */
#include "platform/rtc/trtc/SyntheticTrtcCloud.h"

#include "platform/rtc/trtc/SyntheticTrtcValues.h"
#include "platform/rtc/webrtc/LiveEngine.h"

#include <algorithm>

namespace synthrtc {

namespace {

// Holds its own copy of a device list, so devices plugged in later do not show up in it. The
// strings it returns belong to it and last until release; an index past the end gives an empty
// string, not null.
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
    // Private, so that a holder can end the object only through release and cannot put it on the
    // stack.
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

SyntheticTrtcCloud::~SyntheticTrtcCloud()
{
    // Done here and not left to the base: once a base destructor runs, this class's own members
    // and overrides are already gone.
    shutdown();
}

// Turns recordCall's answer round: true means go on, false means a failure was injected and the
// caller must return without touching any state.
bool SyntheticTrtcCloud::call(const std::string &name, std::initializer_list<std::string> args)
{
    // Calls without a result: an injected failure makes the call do nothing.
    return !recordCall(name, args, nullptr);
}

void SyntheticTrtcCloud::addCallback(ITRTCCloudCallback *callback)
{
    // The call is recorded even for null, which is then ignored. Registering the same pointer
    // twice keeps one entry, so it hears each event once.
    if (!call("addCallback", {callback == nullptr ? "null" : "callback"}) || callback == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_callbackMutex);
    if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end())
        m_callbacks.push_back(callback);
}

void SyntheticTrtcCloud::removeCallback(ITRTCCloudCallback *callback)
{
    // The answer is deliberately unused: the pointer is taken out even under an injected failure,
    // as the caller may destroy the object next. Removing an unknown pointer changes nothing.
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
        // The refusal arrives after the same delay as an entry would, so the caller gets it
        // through its callbacks and not from within enterRoom. No join is begun, so there is no
        // generation to check.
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
    // The generation marks this one entry. Whoever reports the result hands it to completeJoin,
    // which tells a current entry from one that has been overtaken.
    const uint64_t generation = beginJoin(std::to_string(params.roomId), uid);
    if (live() != nullptr) {
        // The signature opens the class's room on the media server; the entry is reported from there.
        enterLiveRoom(
            params.roomId, params.userSig == nullptr ? std::string() : std::string(params.userSig), uid, generation);
        return;
    }
    post(delay, [this, generation, delay] {
        // The room may have been left or another entry begun during the delay; then nothing is
        // reported.
        if (!completeJoin(generation))
            return;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_enteredAtMs = nowMs();
        }
        // A positive result means success, so a delay of 0 is reported as 1.
        forEachCallback([delay](ITRTCCloudCallback *cb) { cb->onEnterRoom(delay > 0 ? delay : 1); });
    });
}

void SyntheticTrtcCloud::exitRoom()
{
    if (!call("exitRoom", {}))
        return;
    // The answer is kept because the steps below run in any case, while onExitRoom is reported
    // only if there was something to leave.
    const bool wasActive = beginLeave();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Views and mutes belong to the room being left; kept, they would apply to members with
        // the same uid in the next one.
        m_viewsStarted.clear();
        m_peerAudioMuted.clear();
    }
    if (live() != nullptr) {
        live()->leave();
        updateLiveMedia(); // a preview that goes on shows the camera again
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
    // Two resolutions are recognised besides this default, so each other value gives 320x240.
    // Portrait swaps the sides afterwards: 1280x720 becomes 720x1280.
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
    // Rates from 1 to 60 are taken as given. Both 0 and 90 fall back to 15.
    setLocalVideoFormat(width, height, 0, params.videoFps > 0 && params.videoFps <= 60 ? int(params.videoFps) : 15);
}

void SyntheticTrtcCloud::startLocalPreview(TXView rendView)
{
    if (!call("startLocalPreview", {pointer(rendView)}))
        return;
    // Set before updateLiveMedia, which reads the state back to decide whether the camera sends.
    setPreviewing(true);
    if (live() != nullptr)
        updateLiveMedia();
}

void SyntheticTrtcCloud::stopLocalPreview()
{
    if (!call("stopLocalPreview", {}))
        return;
    setPreviewing(false);
    if (live() != nullptr)
        updateLiveMedia();
}

void SyntheticTrtcCloud::muteLocalVideo(bool mute)
{
    if (!call("muteLocalVideo", {flag(mute)}))
        return;
    setLocalVideoOn(!mute);
    if (live() != nullptr)
        updateLiveMedia();
    // An empty critical section that waits for a picture now being delivered: liveFrame holds this
    // mutex during the render callback and checks the capture state under it. Without it a last
    // picture could still be on its way when this call returns.
    std::lock_guard<std::recursive_mutex> barrier(m_renderMutex);
}

void SyntheticTrtcCloud::startRemoteView(const char *userId, TXView rendView)
{
    uint32_t uid = 0;
    // The call is recorded first and the id parsed second, so a bad id still appears in the
    // journal but changes nothing.
    if (!call("startRemoteView", {text(userId), pointer(rendView)}) || !parseUid(userId, uid))
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_viewsStarted.insert(uid);
    }
    // The flag means muted: false asks for the member's pictures, and stopRemoteView passes true.
    if (live() != nullptr)
        live()->setPeerVideo(uid, false);
}

void SyntheticTrtcCloud::stopRemoteView(const char *userId)
{
    uint32_t uid = 0;
    if (!call("stopRemoteView", {text(userId)}) || !parseUid(userId, uid))
        return;
    {
        // The inner block ends the hold on m_mutex before the barrier below. liveFrame takes
        // m_renderMutex first and m_mutex second, so holding both here in the opposite order could
        // deadlock.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_viewsStarted.erase(uid);
    }
    // A view nobody shows is not received either.
    if (live() != nullptr)
        live()->setPeerVideo(uid, true);
    // Waits for a picture already past the view check, so the caller can tear down its view after
    // this returns.
    std::lock_guard<std::recursive_mutex> barrier(m_renderMutex);
}

void SyntheticTrtcCloud::startLocalAudio()
{
    if (!call("startLocalAudio", {}))
        return;
    setLocalAudioOn(true);
    if (live() != nullptr)
        updateLiveMedia();
}

void SyntheticTrtcCloud::stopLocalAudio()
{
    if (!call("stopLocalAudio", {}))
        return;
    // As with the preview, the flag changes first and the live engine is then brought in line with
    // it.
    setLocalAudioOn(false);
    if (live() != nullptr)
        updateLiveMedia();
}

void SyntheticTrtcCloud::muteRemoteAudio(const char *userId, bool mute)
{
    uint32_t uid = 0;
    if (!call("muteRemoteAudio", {text(userId), flag(mute)}) || !parseUid(userId, uid))
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (mute)
            m_peerAudioMuted.insert(uid);
        else
            m_peerAudioMuted.erase(uid);
    }
    // The engine is called after m_mutex is released, so it does not run under the room lock.
    if (live() != nullptr)
        live()->setPeerAudio(uid, mute);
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
    // The format is checked only for a real callback, so null clears the target whatever format
    // comes with it.
    if (callback != nullptr && (pixelFormat != TRTCVideoPixelFormat_I420 || bufferType != TRTCVideoBufferType_Buffer))
        return -1; // the only delivery this stand-in makes
    // Waits for a picture in delivery. Once this returns to another thread, the previous callback
    // is no longer in use by liveFrame and may be destroyed.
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
    // The id is checked even when a callback is being cleared, so an unreadable one gives -1 and
    // leaves the table alone.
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
    // Only the journal entry is made; no capture begins and no callback is raised.
    call("startScreenCapture", {pointer(sourceWindow)});
}

void SyntheticTrtcCloud::stopScreenCapture()
{
    call("stopScreenCapture", {});
}

void SyntheticTrtcCloud::playBGM(const char *path)
{
    // A null or empty path is recorded but starts nothing, and music that is already playing goes
    // on.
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
    // The file is not opened: each non-empty path gets the one length the base works with, so the
    // answer does not depend on the path.
    return path == nullptr || path[0] == '\0' ? 0 : uint32_t(mixingLengthMs());
}

void SyntheticTrtcCloud::setBGMPosition(uint32_t pos)
{
    // A position too large for an int is passed on as -1, not as a wrapped value, and the base
    // decides what to do with it.
    if (call("setBGMPosition", {std::to_string(pos)}))
        setMixingPosition(pos > 0x7FFFFFFFu ? -1 : int(pos));
}

void SyntheticTrtcCloud::startSpeedTest(uint32_t sdkAppId, const char *userId, const char *userSig)
{
    const std::string sig = userSig == nullptr || userSig[0] == '\0' ? "" : "<userSig>";
    if (!call("startSpeedTest", {std::to_string(sdkAppId), text(userId), sig}))
        return;
    // The base drives the sequence and calls back with a quality and the progress; the round trip
    // is a fixed figure, as nothing is measured here.
    runSpeedTestSequence(TRTCQuality_Excellent, [this](int quality, uint32_t finished, uint32_t total) {
        std::string ip = "127.0.0.1";
        TRTCSpeedTestResult result;
        // The result only borrows the text of ip, so both are scrubbed after the callbacks have
        // run and not before.
        result.ip = ip.c_str();
        result.quality = TRTCQuality(quality);
        result.rtt = 30;
        forEachCallback([&](ITRTCCloudCallback *cb) { cb->onSpeedTest(result, finished, total); });
        scrub(ip);
        scrub(result);
    });
}

void SyntheticTrtcCloud::stopSpeedTest()
{
    if (call("stopSpeedTest", {}))
        cancelSpeedTestSequence();
}

ITRTCDeviceCollection *SyntheticTrtcCloud::deviceCollection(DeviceKind kind, const std::string &name)
{
    // An injected failure yields null, so callers must check for it. Otherwise the caller owns the
    // new collection and must end it with release.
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
    // The choice takes effect only with a live engine and an id in the current list. Otherwise the
    // call is recorded and the device in use stays.
    if (call(name, {text(id)}) && live() != nullptr && id != nullptr && hasDevice(kind, id))
        live()->selectDevice(int(kind), id);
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
    // Kept within 0 to 100, so 250 is stored as 100; the speaker test relies on this range when it
    // scales the volume.
    m_speakerVolume = volume > 100 ? 100 : volume;
}

void SyntheticTrtcCloud::setDeviceTest(const std::string &key, bool on, uint32_t interval, bool microphone)
{
    // The key names one periodic task, so starting and stopping must use the same one. An interval
    // of 0 counts as stopping even when on is true.
    if (!on || interval == 0) {
        cancelPeriodic(key);
        return;
    }
    postPeriodic(key, interval, [this, microphone] {
        int level;
        std::string error;
        // start gives its caller no result that is used, so a playback failure is picked up here
        // on the next tick and reported ahead of the level.
        if (!microphone && m_localSpeaker.takeFailure(&error))
            deliverError(ERR_SPEAKER_START_FAIL, error);
        if (live() != nullptr) {
            // Measured on the chosen microphone, or on the file as it plays to the chosen speaker.
            level = live()->deviceCheckLevel(
                microphone ? liveRtc::LiveDeviceTest::Check::Microphone : liveRtc::LiveDeviceTest::Check::Speaker);
        } else if (!microphone && m_localSpeaker.isPlaying()) {
            // Measured on the file as it goes to the machine's output.
            level = m_localSpeaker.level();
        } else {
            std::lock_guard<std::mutex> guard(m_mutex);
            // With nothing to measure, the level is derived from the set volume on a scale up to
            // 255: 100 gives 255, and 50 gives 127 after whole-number division.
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
    if (live() != nullptr && interval > 0)
        live()->startDeviceCheck(liveRtc::LiveDeviceTest::Check::Microphone, {}, nullptr);
    setDeviceTest("mic-test", true, interval, true);
}

void SyntheticTrtcCloud::stopMicDeviceTest()
{
    if (!call("stopMicDeviceTest", {}))
        return;
    if (live() != nullptr)
        live()->stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Microphone);
    setDeviceTest("mic-test", false, 0, true);
}

void SyntheticTrtcCloud::startSpeakerDeviceTest(const char *testAudioFilePath)
{
    if (!call("startSpeakerDeviceTest", {text(testAudioFilePath)}) || testAudioFilePath == nullptr
        || testAudioFilePath[0] == '\0')
        return;
    // A speaker that cannot play the file is told as the vendor tells it.
    if (live() != nullptr) {
        std::string error;
        if (!live()->startDeviceCheck(liveRtc::LiveDeviceTest::Check::Speaker, testAudioFilePath, &error))
            raiseError(ERR_SPEAKER_START_FAIL, error);
    } else {
        m_localSpeaker.start(testAudioFilePath);
    }
    // Reports start even if the speaker could not play. This call brings no interval of its own,
    // so the period comes from the timing settings.
    setDeviceTest("speaker-test", true, uint32_t(timing().deviceTestPeriodMs), false);
}

void SyntheticTrtcCloud::stopSpeakerDeviceTest()
{
    if (!call("stopSpeakerDeviceTest", {}))
        return;
    if (live() != nullptr)
        live()->stopDeviceCheck(liveRtc::LiveDeviceTest::Check::Speaker);
    // Stopped with a live engine too: the test may have begun on the local speaker before
    // enterRoom brought the engine in.
    m_localSpeaker.stop();
    setDeviceTest("speaker-test", false, 0, false);
}

void SyntheticTrtcCloud::setLogDirPath(const char *path)
{
    call("setLogDirPath", {text(path)});
}

const char *SyntheticTrtcCloud::getSDKVersion()
{
    recordCall("getSDKVersion", {}, nullptr);
    // The text belongs to this object, so the pointer must not be freed or used after the cloud is
    // gone. An injected failure does not change the answer.
    return m_version.c_str();
}

} // namespace synthrtc
