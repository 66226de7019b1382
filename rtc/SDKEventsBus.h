// The one hub through which the media engines report: filtered by the current engine kind, emitted
// on the caller's thread (listeners on other threads receive them queued).
//
// Signals and their emitters (each through the bus operation named after it, called by the engines):
//   signal_onSelfJoined, signal_onSelfLeaved, signal_onUserJoined, signal_onUserLeaved,
//   signal_onConnectionLost, signal_onUserVolume, signal_onNetworkQuality,
//   signal_onNetworkStateChanged, signal_onLocalAudioMuteChanged, signal_UserMuteVideo,
//   signal_startScreenCapture, signal_stopScreenCapture, signal_onStartAudioMixing,
//   signal_onVideoBitrate - the current engine's slots, filtered by its kind;
//   signal_currentAudioVolum, signal_onReuqestChannelKey, signal_onLastmailQuality,
//   signal_onNetworkResume - the engines' slots, unfiltered;
//   signal_onError, signal_onDeviceError, signal_onCamerUsedBusy - the engines, also from vendor
//   threads, never filtered;
//   signal_onSDKReleased - an Agora-kind release, from the task runner;
//   signal_onVideoFrame - nobody (the frame observers post to the views directly);
//   signal_onBGMPlayFinished - the engines' audio-mixing end, on the GUI thread, unfiltered (the H5
//   courseware's clip player listens).
#pragma once

#include "core/Singleton.h"
#include "rtc/ISDKEngine.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>

class IDeviceCallback;

class SDKEventsBus : public QObject
{
    Q_OBJECT
    PELTO_SINGLETON(SDKEventsBus)

public:
    // The device registry's callback; none by default, and device reports then go nowhere.
    void setDeviceCallback(IDeviceCallback *callback);
    IDeviceCallback *deviceCallback() const;

    void emitSelfJoined(AVSDK::SDKCore kind, bool success, const QString &cid, int uid);
    void emitSelfLeaved(AVSDK::SDKCore kind);
    void emitUserJoined(AVSDK::SDKCore kind, int uid);
    void emitUserLeaved(AVSDK::SDKCore kind, int uid);
    void emitConnectionLost(AVSDK::SDKCore kind);
    void emitUserVolume(AVSDK::SDKCore kind, int uid, int vol);
    void emitCurrentAudioVolume(AVSDK::SDKCore kind, int vol);
    void emitNetworkQuality(AVSDK::SDKCore kind, int uid, int txQuality, int rxQuality);
    void emitNetworkLost(AVSDK::SDKCore kind, bool lost);
    void emitLocalAudioEnabled(AVSDK::SDKCore kind, bool enabled);
    void emitUserMuteVideo(AVSDK::SDKCore kind, int uid, bool muted);
    void emitUserMuteAudio(AVSDK::SDKCore kind, int uid, bool muted);
    void emitRequestChannelKey(AVSDK::SDKCore kind);
    void emitStartScreenCapture(AVSDK::SDKCore kind, const QSize &size);
    void emitStopScreenCapture(AVSDK::SDKCore kind);
    void emitStartAudioMixing(AVSDK::SDKCore kind);
    void emitVideoBitrate(AVSDK::SDKCore kind, int bitrate);
    void emitLastmileQuality(int quality);
    void emitSDKReleased(AVSDK::SDKCore kind);
    void emitError(AVSDK::SDKCore kind, int errCode, const QString &detail);
    void emitDeviceError(
        AVSDK::SDKCore kind, const QString &deviceId, int deviceType, int errCode, const QString &detail);
    void emitNetworkResume();
    void emitCameraUsedBusy();
    void emitBGMPlayFinished();
    void emitAudioInputDevicesChanged(AVSDK::SDKCore kind, const QVector<AVSDK::DeviceInfo> &list);
    void emitAudioOutputDevicesChanged(AVSDK::SDKCore kind, const QVector<AVSDK::DeviceInfo> &list);
    void emitVideoDevicesChanged(AVSDK::SDKCore kind, const QVector<AVSDK::DeviceInfo> &list);
    void emitAudioInputSwitched();
    void emitAudioOutputSwitched();
    void emitVideoDeviceSwitched();

signals:
    void signal_onSelfJoined(QString cid, QString uid);
    void signal_onSelfLeaved();
    void signal_onUserJoined(QString uid);
    void signal_onUserLeaved(QString uid);
    void signal_onConnectionLost();
    void signal_onUserVolume(QString uid, int vol);
    void signal_currentAudioVolum(int vol);
    void signal_onNetworkQuality(QString uid, int txQuality, int rxQuality);
    void signal_onNetworkStateChanged(bool notBad);
    void signal_onLocalAudioMuteChanged(bool mute);
    void signal_UserMuteVideo(QString uid, bool muted);
    void signal_onReuqestChannelKey();
    void signal_startScreenCapture(QSize size);
    void signal_stopScreenCapture();
    void signal_onStartAudioMixing();
    void signal_onVideoFrame(int uid, QImage img);
    void signal_onVideoBitrate(int bitrate);
    void signal_onLastmailQuality(int quality);
    void signal_onSDKReleased(AVSDK::SDKCore sdk);
    void signal_onError(AVSDK::SDKCore sdkType, int errCode, QString detail);
    void signal_onDeviceError(AVSDK::SDKCore sdkType, QString deviceId, int deviceType, int errCode, QString detail);
    void signal_onNetworkResume();
    void signal_onCamerUsedBusy();
    void signal_onBGMPlayFinished();

private:
    SDKEventsBus() = default;
    // Only events of the current engine kind pass (none during a switch or without an engine).
    static bool passes(AVSDK::SDKCore kind);
    // The uid as text; uid 0 is the logged-in user ("0" without one).
    static QString userIdText(int uid);

    std::atomic<IDeviceCallback *> m_deviceCallback {nullptr};
};
