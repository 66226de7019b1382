// The media engine of kinds 1 and 4 over the Agora-kind RTC SDK: set-up, channel, media, devices,
// mixing, release, and the vendor's callbacks turned into bus events, statistics and records.
#pragma once

#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "rtc/AgoraEngineStats.h"
#include "rtc/SDKEngineBase.h"

#include <QString>

#include <functional>
#include <memory>

// Puts one vendor RTC engine behind the shared engine interface and, by also being that engine's
// event handler, receives its events itself. Calls go down from the GUI thread through rtcEngine,
// the parameter setters or the device helper. Events come up on vendor threads, where they are
// logged, fed to the statistics or queued by name to a slot that passes them on as bus events and
// records. Device work needs a valid helper, which timerEvent keeps trying to make until it
// succeeds. Once isReleased() is true, the slots drop whatever is still queued.
class AgoraDeviceHelper;
class AgoraFrameObserver;
class QTimer;
class QTimerEvent;

// GUI thread, except the callbacks marked "vendor thread" in the source, which act on the vendor's
// threads and touch only the statistics, the logs and atomics; the rest hop to the slots below by a
// queued call by name.
class AgoraSDK : public SDKEngineBase, public agora::rtc::IRtcEngineEventHandler
{
    Q_OBJECT
public:
    static constexpr int kAudioQualityIntervalMs = 10000;
    static constexpr int kDeviceRetryMs = 2000;

    // Makes the vendor engine object (the library's engine factory by default).
    using VendorFactory = std::function<agora::rtc::IRtcEngine *()>;

    explicit AgoraSDK(bool secondProfile, QObject *parent = nullptr);
    // Must be defined in a source file that sees the full AgoraDeviceHelper and
    // AgoraFrameObserver: the unique_ptr members cannot delete types that are only declared here.
    ~AgoraSDK() override;

    // The engine group makes this engine for kinds 1 and 4.
    static void registerEngineKinds();

    // Before init: tests hand in their own vendor engines and timer periods.
    void setVendorFactory(VendorFactory factory);
    // The built-in application id by default.
    void setAppId(const QString &appId) { this->appId = appId; }
    void setTimerIntervals(int audioQualityMs, int deviceRetryMs);
    // Borrowed pointer, null while there is no vendor engine; do not keep it past release.
    agora::rtc::IRtcEngine *vendorEngine() const { return rtcEngine; }
    AgoraFrameObserver *frameObserver() const { return m_frameObserver.get(); }
    // Zero when no device timer runs, which includes the time after timerEvent has done its work
    // and killed it.
    int deviceTimerId() const { return deviceTimerIdValue; }
    bool hasDeviceHelper() const { return deviceHelper != nullptr; }
    int channelState() const { return channelStateValue; }

    // ISDKEngine
    int init(const QString &logConfigJson) override;
    // Calls queued by vendor threads can still arrive afterwards, so every slot starts by asking
    // isReleased(); a new slot needs the same check.
    int release(bool sync) override;
    bool getSdkVersion(QString &out) override;
    void changeLogFile(const QString &path) override;
    int uploadLog(const QString &unused) override;
    int setVideoProfile(const AVSDK::VideoProfile &profile) override;
    int joinClass(const QString &classId, int uid, QWidget *localView, const QString &key) override;
    int leaveClass() override;
    bool isJoined() override;
    int setupRemoteVideo(int uid, QWidget *view) override;
    int setupLocalVideo(int uid, QWidget *view) override;
    int enableLocalVideo(bool enable) override;
    int enableLocalAudio(bool enable) override;
    int enableRemoteVideo(int uid, bool enable) override;
    int enableRemoteAudio(int uid, bool enable) override;
    bool isLocalVideoEnabled() override { return localVideoEnabled; }
    bool isLocalAudioEnabled() override { return localAudioEnabled; }
    int disableAgoraMicphoneAgc() override;
    int startScreenCapture(QWidget *window, const QRect &area) override;
    int stopScreenCapture() override;
    int startAudioMixing(const QString &filePath, bool loopback) override;
    int stopAudioMixing(const QString &filePath) override;
    int stopAllAudioMixing() override;
    bool isAudioMixing() override;
    int pauseAudioMixing() override;
    int resumeAudioMixing() override;
    int getAudioMixingDuration() override;
    int getAudioMixingCurrentPosition() override;
    // Like the two setters below, returns 0 when the helper accepts the device and 1 when it
    // refuses or there is no helper, unlike the -1 of the list and test calls.
    int setAudioInputDevice(const QString &id, const QString &name) override;
    int setAudioOutputDevice(const QString &id, const QString &name) override;
    int setVideoDevice(const QString &id, const QString &name) override;
    // A default-constructed pair is the answer when there is no helper, as in the two getters
    // below.
    AVSDK::DevicePair getCurrentAudioInputDevice() override;
    AVSDK::DevicePair getCurrentAudioOutputDevice() override;
    AVSDK::DevicePair getCurrentVideoDevice() override;
    // Returns -1 and leaves out untouched without a helper; otherwise replaces out and returns 0,
    // even for an empty list. The two list calls below do the same.
    int getAudioInputDevices(QVector<AVSDK::DeviceInfo> &out) override;
    int getAudioOutputDevices(QVector<AVSDK::DeviceInfo> &out) override;
    int getVideoDevices(QVector<AVSDK::DeviceInfo> &out) override;
    int testAudioOutput(const QString &filePath) override;
    int stopTestAudioOutput() override;
    int testAudioInput(int indicationIntervalMs) override;
    int stopTestAudioInput() override;
    int testVideo(QWidget *view) override;
    int stopTestVideo() override;
    // The return value only tells how starting the test went; the measured quality comes later
    // through onLastmileQuality.
    int testNetworkSpeed() override;
    int stopTestNetworkSpped() override;

    // agora::rtc::IRtcEngineEventHandler, called on the vendor's threads
    void onWarning(int warn, const char *msg) override;
    void onError(int err, const char *msg) override;
    void onJoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed) override;
    void onRejoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed) override;
    void onLeaveChannel(const agora::rtc::RtcStats &stats) override;
    void onUserJoined(agora::rtc::uid_t uid, int elapsed) override;
    void onUserOffline(agora::rtc::uid_t uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason) override;
    void onLastmileQuality(int quality) override;
    void onConnectionInterrupted() override;
    void onConnectionLost() override;
    void onApiCallExecuted(int err, const char *api, const char *result) override;
    void onRequestChannelKey() override;
    void onAudioQuality(agora::rtc::uid_t uid, int quality, unsigned short delay, unsigned short lost) override;
    void onRtcStats(const agora::rtc::RtcStats &stats) override;
    void onNetworkQuality(agora::rtc::uid_t uid, int txQuality, int rxQuality) override;
    void onLocalVideoStats(const agora::rtc::LocalVideoStats &stats) override;
    void onRemoteVideoStats(const agora::rtc::RemoteVideoStats &stats) override;
    void onLocalAudioStateChanged(
        agora::rtc::LOCAL_MEDIA_STREAM_STATE state, agora::rtc::LOCAL_MEDIA_STREAM_ERROR error) override;
    void onAudioVolumeIndication(
        const agora::rtc::AudioVolumeInfo *speakers, unsigned int speakerNumber, int totalVolume) override;
    void onFirstLocalVideoFrame(int width, int height, int elapsed) override;
    void onFirstRemoteVideoDecoded(agora::rtc::uid_t uid, int width, int height, int elapsed) override;
    void onUserMuteAudio(agora::rtc::uid_t uid, bool muted) override;
    void onUserMuteVideo(agora::rtc::uid_t uid, bool muted) override;
    void onAudioDeviceStateChanged(const char *deviceId, int deviceType, int deviceState) override;
    void onCameraReady() override;
    void onAudioMixingFinished() override;
    void onVideoDeviceStateChanged(const char *deviceId, int deviceType, int deviceState) override;
    void onLocalVideoStateChanged(
        agora::rtc::LOCAL_MEDIA_STREAM_STATE state, agora::rtc::LOCAL_MEDIA_STREAM_ERROR error) override;

public slots:
    // The callbacks find these slots by name at run time. Names, odd spellings included, and
    // argument types must match the strings and Q_ARG types there; a mismatch still compiles and
    // shows only as a run-time warning and a lost event.
    void slot_onJoinChannelSuccess(QString cid, int uid, int elapsed);
    void slot_onRejoinChannelSuccess(QString cid, int uid, int elapsed);
    void slot_onLeaveChannel(agora::rtc::RtcStats stat);
    void slot_onUserJoined(int uid, int elapsed);
    void slot_onUserLeaved(int uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason);
    void slot_onConnectionInterrupted();
    void slot_onConnnectionLost();
    // Also called directly by timerEvent, so the first fetch and later device changes publish the
    // lists along the same path.
    void slot_onDeviceChanged();
    void slot_onVideoDeviceChanged();
    void slot_onError(int error, QString detail);
    void slot_onUserMuteAudio(int uid, bool mute);
    void slot_onRequestChannelKey();
    void slot_onAudioMixStoped();
    void slot_onLocalVideoBitrate(int bitrate);
    void slot_onLastmileQuality(int quality);
    void slot_onDeviceErrorChanged(QString deviceId, int deviceType, int deviceState);
    void timerUpdateAudioQuality();

protected:
    // Retries the device set-up until a helper exists, publishes the lists once and then stops the
    // timer.
    void timerEvent(QTimerEvent *event) override;

private:
    static constexpr const char *kOpusCodec = R"({"che.audio.specify.codec" :"OPUSFB"})";

    // The device helper, or null after the critical line each device operation logs without one.
    AgoraDeviceHelper *devicesOrLog() const;
    // The parameter interface, fetched afresh for each setting; -7 without one.
    template<typename Call> int withParameter(Call &&call);
    // Takes a whole JSON object, such as kOpusCodec, rather than a single key and value.
    int setParameters(const QByteArray &json);
    int setObject(const char *key, const QByteArray &value);
    int setInt(const char *key, int value);
    int setString(const char *key, const char *value);
    void setLogFile(const QString &path);
    // Leaves deviceHelper null on failure, so it can simply be called again on the next timer
    // tick.
    void createDeviceHelper();
    void fetchAndReportDevices();
    void releaseVendorEngine();

    // Null when there is no vendor engine, so each use has to be guarded.
    agora::rtc::IRtcEngine *rtcEngine = nullptr;
    bool localVideoEnabled = true;
    bool localAudioEnabled = true;
    // Goes back to 0 in slot_onLeaveChannel, but not if the engine was released before that slot
    // ran.
    int channelStateValue = 0;
    bool silent = false;
    const bool secondProfile;
    // Null until createDeviceHelper gets a valid helper; built on rtcEngine, so it must not be
    // used after that engine is gone.
    std::unique_ptr<AgoraDeviceHelper> deviceHelper;
    // Set just before the timer's first publication of the lists, so that the timer does this no
    // more than once.
    bool devicesFetched = false;
    // Id from startTimer, with 0 for none.
    int deviceTimerIdValue = 0;
    QTimer *audioQualityTimer = nullptr;
    std::unique_ptr<AgoraFrameObserver> m_frameObserver;
    // Fed by callbacks on vendor threads and used by slots on the GUI thread, so whatever is
    // called on it from both sides must bear concurrent use.
    AgoraEngineStats stats;
    VendorFactory vendorFactory;
    QString appId;
    // Starts at the 2000 ms default.
    int deviceRetryMs = kDeviceRetryMs;
};
