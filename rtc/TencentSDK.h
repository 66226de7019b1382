// The media engine of kind 5: every engine operation over the Tencent-kind SDK's shared cloud object.
#pragma once

#include "rtc/SDKEngineBase.h"

#include <QString>

#include <atomic>
#include <memory>

class ITRTCCloud;
class QWidget;
class TencentCallback;
class TencentDeviceHelper;
class TencentFrameObserver;

// Made by the engine group for kind 5 and called only through it, on the GUI thread. The SDK's
// callbacks reach the slots below queued from the callback receiver.
class TencentSDK : public SDKEngineBase
{
    Q_OBJECT
public:
    static constexpr AVSDK::SDKCore kKind = AVSDK::kTencentKind;
    static constexpr int kMinFps = 15;
    static constexpr int kBitrateKbps = 550;
    static constexpr int kCameraBusyError = -1316;
    static constexpr int kDeviceRemovedError = 10001;
    static constexpr uint kCpuAlarmPercent = 90;

    // Registers kind 5 with the engine group's factory.
    static void registerEngineFactory();

    TencentSDK();
    ~TencentSDK() override;

    int init(const QString &logConfigJson) override;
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
    bool isLocalVideoEnabled() override { return m_localVideoEnabled; }
    bool isLocalAudioEnabled() override { return m_localAudioEnabled; }
    int disableAgoraMicphoneAgc() override;
    int startScreenCapture(QWidget *window, const QRect &area) override;
    int stopScreenCapture() override;
    int startAudioMixing(const QString &filePath, bool loopback) override;
    int stopAudioMixing(const QString &filePath) override;
    int stopAllAudioMixing() override;
    bool isAudioMixing() override { return m_audioMixing; }
    int pauseAudioMixing() override;
    int resumeAudioMixing() override;
    int getAudioMixingDuration() override;
    int getAudioMixingCurrentPosition() override { return 0; }
    int setAudioInputDevice(const QString &id, const QString &name) override;
    int setAudioOutputDevice(const QString &id, const QString &name) override;
    int setVideoDevice(const QString &id, const QString &name) override;
    AVSDK::DevicePair getCurrentAudioInputDevice() override;
    AVSDK::DevicePair getCurrentAudioOutputDevice() override;
    AVSDK::DevicePair getCurrentVideoDevice() override;
    int getAudioInputDevices(QVector<AVSDK::DeviceInfo> &out) override;
    int getAudioOutputDevices(QVector<AVSDK::DeviceInfo> &out) override;
    int getVideoDevices(QVector<AVSDK::DeviceInfo> &out) override;
    int testAudioOutput(const QString &filePath) override;
    int stopTestAudioOutput() override;
    int testAudioInput(int indicationIntervalMs) override;
    int stopTestAudioInput() override;
    int testVideo(QWidget *view) override;
    int stopTestVideo() override;
    int testNetworkSpeed() override;
    int stopTestNetworkSpped() override;

    // The room's class id and the own uid while in a room (empty and 0 after leaving).
    QString channelId() const { return m_channelId; }
    int userId() const { return m_uid; }

    // Read by the callback receiver on the SDK's threads.
    bool hasLocalView() const { return m_hasLocalView.load(); }
    TencentFrameObserver *remoteObserver() const { return m_remoteObserver.get(); }

public slots:
    void slot_onJoinChannelSuccess(int result);
    void slot_onRejoinChannelSuccess();
    void slot_onLeaveChannel(int reason);
    void slot_onUserJoined(int uid, int elapsed);
    void slot_onUserLeaved(int uid, int reason);
    void slot_onConnectionInterrupted();
    void slot_onConnnectionLost();
    void slot_onDeviceChanged();
    void slot_onVideoDeviceChanged();
    void slot_onDeviceErrorChanged(QString deviceId, int deviceType, int deviceState);
    void slot_onError(int error, QString detail);
    void slot_onUserMuteAudio(int uid, bool mute);
    void slot_onRequestChannelKey();
    void slot_onAudioMixStoped();
    void slot_onLocalVideoBitrate(uint sentBitrate);
    void slot_onTrtcStats(uint systemCpu);
    void slot_onSpeedTest(int quality, quint32 finishedCount, quint32 totalCount);

private:
    // The device part while the SDK engine exists; after a release its lists would reach a
    // destroyed SDK, so the operations then act as without one.
    TencentDeviceHelper *devices() const;
    using ChooseDevice = bool (TencentDeviceHelper::*)(const QString &id, const QString &name);
    // The helper's choice of a device as the engine's answer: 0, or -1 (logged under call) without a helper.
    int chooseDevice(const char *call, ChooseDevice choose, const QString &id, const QString &name);
    // Refreshes the three lists and hands them to the device registry (kind 5).
    void refreshAllDevices();
    void releaseEngine();

    ITRTCCloud *m_engine = nullptr;
    std::unique_ptr<TencentCallback> m_callback;
    std::unique_ptr<TencentDeviceHelper> m_deviceMgr;
    int m_joinState = 0;
    QString m_mixingFile;
    QString m_channelId;
    int m_uid = 0;
    bool m_localVideoEnabled = false;
    bool m_localAudioEnabled = false;
    bool m_noLocalView = false;
    bool m_audioMixing = false;
    QWidget *m_localView = nullptr; // not owned
    std::unique_ptr<TencentFrameObserver> m_localObserver;
    std::unique_ptr<TencentFrameObserver> m_remoteObserver;
    int m_bestSpeedQuality = 0;
    // Set on the GUI thread with m_localView; the callback receiver reads it on the SDK thread.
    std::atomic<bool> m_hasLocalView {false};
};
