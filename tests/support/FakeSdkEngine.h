// A recording media engine for tests of the engine group, the proxy and their callers.
#pragma once

#include "rtc/ISDKEngine.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

namespace pelto::test {

// What every fake engine of a test writes and obeys; shared by the engines the factory makes.
struct FakeSdkScript
{
    QStringList journal; // "<kind>:<operation>(<arguments>)"
    QHash<QString, int> results; // answer per operation name, 0 when absent
    bool leaveReported = true; // leaveClass is followed by the own-leave event on the bus
    std::function<void()> whileLeaving; // runs from the event loop after leaveClass, before the leave event
    int created = 0;
    int destroyed = 0;
    // The devices the getters hand back, by kind (1 speaker, 2 microphone, 3 camera); a kind not
    // set gets sampleDevices().
    QHash<int, QVector<AVSDK::DeviceInfo>> devices;
};

class FakeSdkEngine : public ISDKEngine
{
public:
    FakeSdkEngine(int kind, std::shared_ptr<FakeSdkScript> script);
    ~FakeSdkEngine() override;

    // Registers a factory for kinds 1, 4 and 5 that makes fakes sharing script.
    static void registerFactories(const std::shared_ptr<FakeSdkScript> &script);

    int init(const QString &logConfigJson) override;
    int release(bool sync) override;
    int getSdkType() override { return m_kind; }
    bool getSdkVersion(QString &out) override;
    void changeLogFile(const QString &path) override;
    int uploadLog(const QString &unused) override;
    int setVideoProfile(const AVSDK::VideoProfile &profile) override;
    int joinClass(const QString &classId, int uid, QWidget *localView, const QString &key) override;
    int leaveClass() override;
    bool isJoined() override { return m_joined; }
    int setupRemoteVideo(int uid, QWidget *view) override;
    int setupLocalVideo(int uid, QWidget *view) override;
    int enableLocalVideo(bool enable) override;
    int enableLocalAudio(bool enable) override;
    int enableLocalVideoDataSend(bool enable) override;
    int enableRemoteVideo(int uid, bool enable) override;
    int enableRemoteAudio(int uid, bool enable) override;
    bool isLocalVideoEnabled() override { return true; }
    bool isLocalAudioEnabled() override { return true; }
    int disableAgoraMicphoneAgc() override;
    int startScreenCapture(QWidget *window, const QRect &area) override;
    int stopScreenCapture() override;
    bool isAvailable() override { return true; }
    int startAudioMixing(const QString &filePath, bool loopback) override;
    int stopAudioMixing(const QString &filePath) override;
    int stopAllAudioMixing() override;
    bool isAudioMixing() override { return false; }
    int pauseAudioMixing() override;
    int resumeAudioMixing() override;
    int getAudioMixingDuration() override { return 0; }
    int getAudioMixingCurrentPosition() override { return 0; }
    int setAudioInputDevice(const QString &id, const QString &name) override;
    int setAudioOutputDevice(const QString &id, const QString &name) override;
    int setVideoDevice(const QString &id, const QString &name) override;
    AVSDK::DevicePair getCurrentAudioInputDevice() override { return {}; }
    AVSDK::DevicePair getCurrentAudioOutputDevice() override { return {}; }
    AVSDK::DevicePair getCurrentVideoDevice() override { return {}; }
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

    // The device list the three getters hand back.
    static QVector<AVSDK::DeviceInfo> sampleDevices();

private:
    int record(const QString &operation, const QString &arguments = QString());

    const int m_kind;
    std::shared_ptr<FakeSdkScript> m_script;
    bool m_joined = false;
};

} // namespace pelto::test
