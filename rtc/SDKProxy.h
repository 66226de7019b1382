// The process-wide facade over the engine group: uniform results, guards for a missing engine and a
// switch in progress, and the settings that survive a switch.
//
// Results: 0 done, 2 engine switch in progress (nothing done), 3 no engine ("no sdk"), 4 the engine
// answered non-zero; 1 from the two screen-sharing calls, which never reach the engine.
#pragma once

#include "core/Singleton.h"
#include "rtc/ISDKEngine.h"
#include "rtc/SDKGroup.h"

#include <QObject>

#include <atomic>
#include <memory>

class SDKProxy : public QObject
{
    Q_OBJECT
    PELTO_SINGLETON(SDKProxy)

public:
    ~SDKProxy() override;
    static SDKProxy *existing() { return Singleton<SDKProxy>::existing(); }

    int init(const QString &logConfigJson);
    AVSDK::SDKGroup *group() const { return m_group.get(); }

    void changeLogFile(int kind, const QString &path);
    int disableAgoraMicphoneAgc();
    int enableLocalAudio(bool enable);
    int enableRemoteAudio(int uid, bool enable);
    int enableRemoteVideo(int uid, bool enable);
    int enableLocalVideoDataSend(bool enable);
    AVSDK::DevicePair getCurrentAudioInputDevice() const;
    AVSDK::DevicePair getCurrentAudioOutputDevice() const;
    AVSDK::DevicePair getCurrentVideoDevice() const;
    int getAudioInputDevices(QVector<AVSDK::DeviceInfo> &out);
    int getAudioOutputDevices(QVector<AVSDK::DeviceInfo> &out);
    int getVideoDevices(QVector<AVSDK::DeviceInfo> &out);
    // The current kind; 0 during a switch, -1 without an engine. Safe from any thread.
    int getSdkType() const;
    bool getSdkVersion(QString &out);
    bool isInSwitch(int *out = nullptr) const;
    int joinClass(const QString &classId, int uid, QWidget *localView, const QString &key);
    int leaveClass();
    int pauseAudioMixing();
    int resumeAudioMixing();
    int setAudioInputDevice(const QString &id, const QString &name);
    int setAudioOutputDevice(const QString &id, const QString &name);
    int setVideoDevice(const QString &id, const QString &name);
    int setVideoProfile(const AVSDK::VideoProfile &profile);
    int setupLocalVideo(int uid, QWidget *view);
    int setupRemoteVideo(int uid, QWidget *view);
    int startAudioMixing(const QString &filePath, bool loopback);
    int stopAudioMixing(const QString &filePath);
    int stopAllAudioMixing();
    int startScreenCapture(QWidget *window, const QRect &area);
    int stopScreenCapture();
    int testAudioInput(int indicationIntervalMs);
    int stopTestAudioInput();
    int testAudioOutput(const QString &filePath);
    int stopTestAudioOutput();
    int testVideo(QWidget *view);
    int stopTestVideo();
    int testNetworkSpeed();
    int stopTestNetworkSpped();
    bool switchSDK(int kind);

private:
    SDKProxy() = default;

    enum class SwitchLog
    {
        Info,
        Warning
    };
    // The guard: 2 in a switch, 3 without an engine, else 4 or 0 by the engine's answer.
    template<typename Call> int guarded(SwitchLog level, const char *switchText, Call &&call);
    ISDKEngine *engine() const;

    std::unique_ptr<AVSDK::SDKGroup> m_group;
    // The same group for readers on other threads (the bus filter); null while it is replaced.
    std::atomic<AVSDK::SDKGroup *> m_sharedGroup {nullptr};
};
