// The synthetic Agora-kind engine: answers the vendor calls at once and reports on its own threads.
#pragma once

#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/synthetic/LocalSoundOutput.h"
#include "platform/rtc/synthetic/SyntheticEngineBase.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class QJsonValue;

namespace synthrtc {

class SyntheticAgoraEngine final : public agora::rtc::IRtcEngine, public SyntheticEngineBase
{
public:
    SyntheticAgoraEngine();

    // agora::rtc::IRtcEngine
    int initialize(const agora::rtc::RtcEngineContext &context) override;
    void release(bool sync) override;
    const char *getVersion(int *build) override;
    int setChannelProfile(agora::rtc::CHANNEL_PROFILE_TYPE profile) override;
    int setClientRole(agora::rtc::CLIENT_ROLE_TYPE role) override;
    int joinChannel(const char *token, const char *channelId, const char *info, agora::rtc::uid_t uid) override;
    int leaveChannel() override;
    int startPreview() override;
    int stopPreview() override;
    int enableVideo() override;
    int setVideoProfile(int profile, bool swapWidthAndHeight) override;
    int startScreenCapture(
        agora::rtc::WindowIdType windowId, int captureFreq, const agora::rtc::Rect *rect, int bitrate) override;
    int stopScreenCapture() override;
    int enableLastmileTest() override;
    int disableLastmileTest() override;
    int queryInterface(agora::rtc::INTERFACE_ID_TYPE iid, void **inter) override;

    // Controller operations with Agora-kind callbacks.
    void raiseError(int code, const std::string &message) override;
    void raiseWarning(int code, const std::string &message) override;
    void interruptConnection() override;
    void loseConnection() override;
    void recoverConnection() override;
    void makeCameraBusy() override;

    // liveRtc::LiveBridgeTarget: the live back-end's events as this vendor's callbacks, on the event
    // thread; liveFrame on a media thread.
    void liveJoined(uint64_t generation) override;
    void liveRejoined() override;
    void liveJoinFailed(bool keyRefused, const std::string &reason) override;
    void liveRemoteLeft(uint32_t uid, liveRtc::LeaveReason reason) override;
    void liveConnectionLost() override;
    void liveLocalMediaFailed() override;
    void liveFrame(uint32_t uid, bool local, const liveRtc::LiveVideoFrame &frame) override;

    // Served to the parameter, media and device interfaces.
    int parameterCall(
        const std::string &call, const std::string &journalArgs, const std::string &key, const QJsonValue &value);
    int setParametersText(const char *parameters);
    int getIntParameter(const char *key, int &value);
    int convertPath(const char *filePath, char *convertedPath, size_t size);
    int registerObserver(agora::media::IVideoFrameObserver *observer);
    int deviceCall(const std::string &call, std::initializer_list<std::string> args);
    int setCurrentDevice(DeviceKind kind, const std::string &call, const char *deviceId);
    int setCameraTest(bool on, const void *view);
    int setRecordingTest(bool on, int intervalMs);
    int setPlaybackTest(bool on, const char *path);
    std::vector<DeviceRecord> deviceList(DeviceKind kind) const { return devices(kind); }

protected:
    ~SyntheticAgoraEngine() override;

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
    // The live back-end's measured statistics in place of the scripted ones.
    void emitLiveReports();
    void reportJoined(int elapsed);
    int applyParameter(const std::string &key, const QJsonValue &value);
    // Waits for a frame in flight, so that a stream stopped before it sends nothing afterwards.
    void frameBarrier();
    bool checkCall(const std::string &name, std::initializer_list<std::string> args, int *result);
    bool deliverFrame(uint32_t uid, bool local, uint32_t counter, int width, int height, int strideY);
    void deliverVideoFrame(uint32_t uid, bool local, agora::media::IVideoFrameObserver::VideoFrame &frame);

    agora::rtc::IRtcEngineEventHandler *m_handler = nullptr;
    bool m_initialized = false;
    bool m_videoEnabled = false;
    std::set<uint32_t> m_peerVideoMuted;
    bool m_recordingTest = false;
    bool m_playbackTest = false;
    // The playback test's file on the machine's output when no live back-end stands behind.
    LocalSpeakerTest m_localSpeaker;
    int64_t m_joinedAtMs = 0;

    // Texts and arrays handed to callbacks live here, on the event thread only, and are overwritten
    // once the callback returns: a handler that keeps the pointer reads garbage, as with a vendor.
    std::string m_channelScratch;
    std::vector<agora::rtc::AudioVolumeInfo> m_speakerScratch;

    // Held while a frame is handed over, so that unregistering waits for the frame in flight.
    std::mutex m_observerMutex;
    agora::media::IVideoFrameObserver *m_observer = nullptr;
};

} // namespace synthrtc
