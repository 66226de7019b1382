// Registry of the speakers, microphones and cameras the media engine reports, and the user's
// chosen device of each kind.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "rtc/AVSDK.h"
#include "rtc/DeviceEntry.h"
#include "rtc/IDeviceCallback.h"

#include <QPair>
#include <QString>
#include <QVector>

class AgoraDeviceMgr;
class MicrophoneMgr;
class QWidget;

// Vendor error codes the class window maps to a device kind, tested in this order.
inline const QVector<int> tencentMicrophoneErrors = {-1302, -1317, -1318, -1319, -1320};
inline const QVector<int> agoraAudioDeviceErrors = {1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1015, 1017,
    1018, 1022, 1023, 1027, 1033, 1101, 1108, 1109, 1111, 1112, 1115, 1201, 1206, 1210, 1213, 1214, 1301, 1303, 1306,
    1307, 1309, 1311, 1314, 1319, 1320, 1322, 1323, 1351, 1353, 1354, 1355, 1356, 1357, 1358, 1359, 1360};
inline const QVector<int> tencentSpeakerErrors = {-1321, -1322, -1323};
inline const QVector<int> tencentCameraErrors = {-1301, -1314, -1315, -1316};
inline const QVector<int> agoraVideoDeviceErrors = {1003, 1004, 1502, 1510, 1512, 1600, 1601, 1602, 1603};

// GUI thread only; the engine's reports reach it through the event bus.
class DeviceDetectingUtil : public SingletonMgrBase, public IDeviceCallback
{
    Q_OBJECT
    PELTO_SINGLETON(DeviceDetectingUtil)
public:
    ~DeviceDetectingUtil() override;

    void init() override;

    DeviceEntryList *getDeviceList(int type);
    static QString deviceTypeToString(int type);
    static QString deviceTypeName(int type);
    static AgoraDeviceMgr *getDeviceManager(int type);

    // (id, name) of the stored choice; a text without a comma is all id.
    static QPair<QString, QString> readDeviceFromSettingFile(int type);
    static void writeDeviceToSettingFile(int type, const QString &deviceId, const QString &deviceName);
    static DeviceEntry findValidDevice(const DeviceEntryList *list, const QString &deviceId, const QString &name);
    void setActiveDevice(int type, const DeviceEntry &entry);
    bool hasUseableDevice(int type, QString &errMsg);
    // Whether every kind has a usable chosen device. When not, errMsg names the kinds of which the
    // engine sees no device at all; it stays empty when each failing kind has devices to choose from
    // (nothing chosen yet, or the chosen one gone): no device is missing, a choice is.
    bool hasUseableDevices(QString &errMsg);

    int testVideo(QWidget *view);
    int stopTestVideo();
    int testAudioInput(int intervalMs);
    int stopTestAudioInput();
    int testAudioOutput(const QString &filePath);
    int stopTestAudioOutput();

    // The test recording's recorder is set up ahead of the first recording, off the GUI thread.
    void prepareRecord();
    // signal_recordStarted once the input is being recorded; a recording ends in
    // signal_recordWritten (after stopRecord) or signal_recordFailed.
    void startRecord();
    void stopRecord();
    // The test recording records the input matching this engine device name (the default input
    // when none matches) until releaseRecordDevice returns to the default.
    void setRecordDevice(const QString &device);
    void releaseRecordDevice();

    // No volume source exists on this system: -1 and false. Static, so the volume keeper's
    // thread never creates or touches the registry.
    static int microphoneVolume() { return -1; }
    static bool setMicrophoneVolume(int volume);

    // IDeviceCallback
    void onAudioOutputDevicesChanged(int engineKind, const QVector<AVSDK::DeviceInfo> &list) override;
    void onAudioInputDevicesChanged(int engineKind, const QVector<AVSDK::DeviceInfo> &list) override;
    void onVideoDevicesChanged(int engineKind, const QVector<AVSDK::DeviceInfo> &list) override;
    void onAudioInputDeviceSwitched() override;
    void onAudioOutputDeviceSwitched() override { }
    void onVideoDeviceSwitched() override { }

signals:
    void signal_onAudioInputSwitch();
    void signal_deviceStateChange(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState);
    void signal_currentAudioVolume(int volum);
    void signal_recordStarted();
    void signal_recordWritten();
    void signal_recordFailed(const QString &error);

private:
    DeviceDetectingUtil();
    // The microphone manager, its recording's end passed on; null without one.
    MicrophoneMgr *recordingManager();
    void rebuild(int type, const QVector<AVSDK::DeviceInfo> &records);
    void numberList(int type);
    void listChanged(int type, const QVector<AVSDK::DeviceInfo> &records);

    DeviceEntryList m_speakers;
    DeviceEntryList m_microphones;
    DeviceEntryList m_cameras;
};
