// The Agora-kind engine's device lists, current devices, selection and device tests.
#pragma once

#include "platform/rtc/agora/IAgoraDeviceFwd.h"
#include "rtc/ISDKEngine.h"

#include <QString>
#include <QVector>

class QWidget;

// GUI thread only; owned by the engine and destroyed with it.
class AgoraDeviceHelper
{
public:
    explicit AgoraDeviceHelper(agora::rtc::IRtcEngine *engine);
    ~AgoraDeviceHelper();
    AgoraDeviceHelper(const AgoraDeviceHelper &) = delete;
    AgoraDeviceHelper &operator=(const AgoraDeviceHelper &) = delete;

    bool isValid() const { return m_audioDeviceMgr && m_videoDeviceMgr; }

    AVSDK::DevicePair currentAudioInputDevice() const { return m_currentInput; }
    AVSDK::DevicePair currentAudioOutputDevice() const { return m_currentOutput; }
    AVSDK::DevicePair currentVideoDevice() const { return m_currentVideo; }
    QVector<AVSDK::DeviceInfo> audioInputDevices() const { return m_inputDevices; }
    QVector<AVSDK::DeviceInfo> audioOutputDevices() const { return m_outputDevices; }
    QVector<AVSDK::DeviceInfo> videoDevices() const { return m_videoDevices; }

    // 0, or -1 when the vendor gives no collection.
    int refreshAudioInputDevices();
    int refreshAudioOutputDevices();
    int refreshVideoDevices();

    // An unknown id is still handed to the vendor and remembered; the answer says whether it was known.
    bool setAudioInputDevice(const QString &id, const QString &name);
    bool setAudioOutputDevice(const QString &id, const QString &name);
    bool setVideoDevice(const QString &id, const QString &name);

    int startAudioInputTest(int intervalMs);
    int stopAudioInputTest();
    int startAudioOutputTest(const QString &filePath);
    int stopAudioOutputTest();
    int startVideoTest(QWidget *window);
    int stopVideoTest();

private:
    agora::rtc::IAudioDeviceManager *m_audioDeviceMgr = nullptr;
    agora::rtc::IVideoDeviceManager *m_videoDeviceMgr = nullptr;
    QVector<AVSDK::DeviceInfo> m_inputDevices;
    QVector<AVSDK::DeviceInfo> m_outputDevices;
    QVector<AVSDK::DeviceInfo> m_videoDevices;
    AVSDK::DevicePair m_currentInput;
    AVSDK::DevicePair m_currentOutput;
    AVSDK::DevicePair m_currentVideo;
};
