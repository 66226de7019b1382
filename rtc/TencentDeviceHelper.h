// The Tencent-kind engine's device lists, current devices, selection and device tests.
#pragma once

#include "rtc/ISDKEngine.h"

#include <QString>
#include <QVector>

class ITRTCCloud;

// GUI thread only; owned by the engine and destroyed with it.
class TencentDeviceHelper
{
public:
    static constexpr int kDefaultSpeakerVolume = 50;
    // What a microphone test restores when the speaker was silent at its start.
    static constexpr int kSilentSpeakerRestoreVolume = 60;

    explicit TencentDeviceHelper(ITRTCCloud *engine);

    AVSDK::DevicePair currentMicDevice() const { return m_currentMic; }
    AVSDK::DevicePair currentSpeakerDevice() const { return m_currentSpeaker; }
    AVSDK::DevicePair currentCameraDevice() const { return m_currentCamera; }
    QVector<AVSDK::DeviceInfo> micDevices() const { return m_micDevices; }
    QVector<AVSDK::DeviceInfo> speakerDevices() const { return m_speakerDevices; }
    QVector<AVSDK::DeviceInfo> cameraDevices() const { return m_cameraDevices; }

    // 0, or -1 when the engine gives no collection.
    int refreshMicDevices();
    int refreshSpeakerDevices();
    int refreshCameraDevices();

    // An unknown id reaches no SDK call and leaves the current pair as it is.
    bool setMicDevice(const QString &id, const QString &name);
    bool setSpeakerDevice(const QString &id, const QString &name);
    bool setCameraDevice(const QString &id, const QString &name);

    // The speaker is silenced for the test and its volume restored at the stop.
    int startMicTest(int intervalMs);
    int stopMicTest();
    int startSpeakerTest(const QString &filePath);
    int stopSpeakerTest();

private:
    ITRTCCloud *m_engine; // not owned
    QVector<AVSDK::DeviceInfo> m_micDevices;
    QVector<AVSDK::DeviceInfo> m_speakerDevices;
    QVector<AVSDK::DeviceInfo> m_cameraDevices;
    AVSDK::DevicePair m_currentMic;
    AVSDK::DevicePair m_currentSpeaker;
    AVSDK::DevicePair m_currentCamera;
    int m_savedSpeakerVolume = kDefaultSpeakerVolume;
};
