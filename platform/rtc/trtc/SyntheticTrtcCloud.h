// The synthetic TRTC-kind cloud object: answers the calls at once and reports on its own threads.
#pragma once

#include "platform/rtc/synthetic/LocalSoundOutput.h"
#include "platform/rtc/synthetic/SyntheticEngineBase.h"
#include "platform/rtc/trtc/ITRTCCloud.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace synthrtc {

class SyntheticTrtcCloud final : public ITRTCCloud, public SyntheticEngineBase
{
public:
    SyntheticTrtcCloud();
    ~SyntheticTrtcCloud() override;

    void addCallback(ITRTCCloudCallback *callback) override;
    void removeCallback(ITRTCCloudCallback *callback) override;
    void enterRoom(const TRTCParams &params, TRTCAppScene scene) override;
    void exitRoom() override;
    void setVideoEncoderParam(const TRTCVideoEncParam &params) override;
    void startLocalPreview(TXView rendView) override;
    void stopLocalPreview() override;
    void muteLocalVideo(bool mute) override;
    void startRemoteView(const char *userId, TXView rendView) override;
    void stopRemoteView(const char *userId) override;
    void startLocalAudio() override;
    void stopLocalAudio() override;
    void muteRemoteAudio(const char *userId, bool mute) override;
    void enableAudioVolumeEvaluation(uint32_t interval) override;
    int setLocalVideoRenderCallback(
        TRTCVideoPixelFormat pixelFormat, TRTCVideoBufferType bufferType, ITRTCVideoRenderCallback *callback) override;
    int setRemoteVideoRenderCallback(const char *userId, TRTCVideoPixelFormat pixelFormat,
        TRTCVideoBufferType bufferType, ITRTCVideoRenderCallback *callback) override;
    void startScreenCapture(TXView sourceWindow) override;
    void stopScreenCapture() override;
    void playBGM(const char *path) override;
    void stopBGM() override;
    void pauseBGM() override;
    void resumeBGM() override;
    uint32_t getBGMDuration(const char *path) override;
    void setBGMPosition(uint32_t pos) override;
    void startSpeedTest(uint32_t sdkAppId, const char *userId, const char *userSig) override;
    void stopSpeedTest() override;
    ITRTCDeviceCollection *getMicDevicesList() override;
    ITRTCDeviceCollection *getSpeakerDevicesList() override;
    ITRTCDeviceCollection *getCameraDevicesList() override;
    void setCurrentMicDevice(const char *micId) override;
    void setCurrentSpeakerDevice(const char *speakerId) override;
    void setCurrentCameraDevice(const char *cameraId) override;
    uint32_t getCurrentSpeakerVolume() override;
    void setCurrentSpeakerVolume(uint32_t volume) override;
    void startMicDeviceTest(uint32_t interval) override;
    void stopMicDeviceTest() override;
    void startSpeakerDeviceTest(const char *testAudioFilePath) override;
    void stopSpeakerDeviceTest() override;
    void setLogDirPath(const char *path) override;
    const char *getSDKVersion() override;

    void raiseError(int code, const std::string &message) override;
    void raiseWarning(int code, const std::string &message) override;
    void interruptConnection() override;
    void loseConnection() override;
    void recoverConnection() override;
    void makeCameraBusy() override;

    // liveRtc::LiveBridgeTarget: the live back-end's events reach the callbacks and render callbacks
    // in this vendor's form, on the event thread; liveFrame on a media thread.
    void liveJoined(uint64_t generation) override;
    void liveRejoined() override;
    void liveJoinFailed(bool keyRefused, const std::string &reason) override;
    void liveRemoteLeft(uint32_t uid, liveRtc::LeaveReason reason) override;
    void liveConnectionLost() override;
    void liveLocalMediaFailed() override;
    void liveFrame(uint32_t uid, bool local, const liveRtc::LiveVideoFrame &frame) override;

protected:
    void emitRemoteJoined(uint32_t uid) override;
    void emitRemoteLeft(uint32_t uid, int reason) override;
    void emitRemoteVideo(uint32_t uid, bool available, bool atJoin) override;
    void emitRemoteAudio(uint32_t uid, bool available, bool atJoin) override;
    void emitDeviceChange(DeviceKind kind, const std::string &id, bool added) override;
    void emitPeriodicReports() override;
    void emitMixingFinished() override;
    void deliverStats(const StatsReport &report) override;
    void deliverQuality(const QualityReport &local, const std::vector<QualityReport> &remotes) override;
    void deliverVolumes(const std::vector<std::pair<uint32_t, int>> &speakers, int total) override;
    bool deliverRemoteFrame(uint32_t uid, uint32_t counter) override;
    bool deliverLocalFrame(uint32_t counter) override;

private:
    // Live back-end: the room number is the channel, the user signature its key.
    void enterLiveRoom(uint32_t roomId, const std::string &userSig, uint32_t uid, uint64_t generation);
    // The camera sends while the preview runs and the video is not muted; the microphone while local audio runs.
    void updateLiveMedia();
    // The live back-end's measured statistics in place of the scripted ones.
    void emitLiveReports();
    // The render callback for a frame of uid (local: the own camera); null when none takes it now.
    // Called with the render lock held.
    ITRTCVideoRenderCallback *renderTarget(uint32_t uid, bool local);
    template<typename F> void forEachCallback(F &&f);
    // Each callback hears f about the member by its decimal id, a text valid only during the call.
    template<typename F> void tellAboutMember(uint32_t uid, F &&f);
    bool call(const std::string &name, std::initializer_list<std::string> args);
    void deliverError(int code, const std::string &message);
    bool deliverFrame(const std::string &userId, ITRTCVideoRenderCallback *target, uint32_t uid, uint32_t counter,
        int width, int height);
    ITRTCDeviceCollection *deviceCollection(DeviceKind kind, const std::string &call);
    void setCurrentDevice(DeviceKind kind, const std::string &call, const char *id);
    void setDeviceTest(const std::string &key, bool on, uint32_t interval, bool microphone);

    // Held while callbacks run, so that removeCallback waits for one in flight; recursive because a
    // callback may call back into the cloud.
    std::recursive_mutex m_callbackMutex;
    std::vector<ITRTCCloudCallback *> m_callbacks;

    // Held while a frame is handed over, so that unregistering waits for the frame in flight.
    std::recursive_mutex m_renderMutex;
    ITRTCVideoRenderCallback *m_localRender = nullptr;
    std::map<uint32_t, ITRTCVideoRenderCallback *> m_remoteRender;

    std::set<uint32_t> m_viewsStarted;
    uint32_t m_speakerVolume = 100;
    // The speaker test's file on the machine's output when no live back-end stands behind.
    LocalSpeakerTest m_localSpeaker;
    int64_t m_enteredAtMs = 0;
    std::string m_version = "synthetic-trtc 1.0";
    int64_t m_enterStartedMs = 0; // event-thread clock at a live room entry
    std::vector<uint8_t> m_packed; // a live frame in the vendor's packed layout; used under the render lock
};

template<typename F> void SyntheticTrtcCloud::forEachCallback(F &&f)
{
    std::lock_guard<std::recursive_mutex> guard(m_callbackMutex);
    const std::vector<ITRTCCloudCallback *> callbacks = m_callbacks;
    for (ITRTCCloudCallback *callback : callbacks) {
        // A callback removed by an earlier one in this round hears nothing more.
        if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) != m_callbacks.end())
            f(callback);
    }
}

template<typename F> void SyntheticTrtcCloud::tellAboutMember(uint32_t uid, F &&f)
{
    std::string id = std::to_string(uid);
    forEachCallback([&](ITRTCCloudCallback *callback) { f(callback, id.c_str()); });
    scrub(id);
}

} // namespace synthrtc
