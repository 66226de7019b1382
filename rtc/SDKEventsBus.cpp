/*
 * Turns engine reports into Qt signals or, for devices, into direct calls on the registered
 * callback. Filtered operations first ask passes, which compares the reporter's kind with the one
 * SDKProxy holds as current; the others go out in any state. Nothing is stored except the callback
 * pointer, which is atomic because reports may come from several threads. Member uids leave as
 * text.
 */
#include "rtc/SDKEventsBus.h"

#include "rtc/IDeviceCallback.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"

#include <QDebug>

// The bus does not own the callback; passing null turns device reports off again.
void SDKEventsBus::setDeviceCallback(IDeviceCallback *callback)
{
    m_deviceCallback.store(callback);
}

IDeviceCallback *SDKEventsBus::deviceCallback() const
{
    return m_deviceCallback.load();
}

// During a switch the proxy answers 0 and without an engine -1, so no real kind matches. A late
// report of kind 1 after a switch to 5 compares 5 with 1 and is dropped; kinds 1 and 4 do not pass
// for each other either.
bool SDKEventsBus::passes(AVSDK::SDKCore kind)
{
    SDKProxy *proxy = SDKProxy::existing();
    return proxy != nullptr && proxy->getSdkType() == kind;
}

// Used for volume and network quality, where uid 0 stands for the own user: with the logged-in uid
// "42", 0 becomes "42" and 7 stays "7". The join, leave and mute events convert the number as it
// is.
QString SDKEventsBus::userIdText(int uid)
{
    if (uid != 0)
        return QString::number(uid);
    const QString own = GlobalCurrentUser::uid();
    return own.isEmpty() ? QStringLiteral("0") : own;
}

void SDKEventsBus::emitSelfJoined(AVSDK::SDKCore kind, bool success, const QString &cid, int uid)
{
    // A failed join emits nothing; listeners hear only of success.
    if (success && passes(kind))
        emit signal_onSelfJoined(cid, QString::number(uid));
}

void SDKEventsBus::emitSelfLeaved(AVSDK::SDKCore kind)
{
    if (passes(kind))
        emit signal_onSelfLeaved();
}

void SDKEventsBus::emitUserJoined(AVSDK::SDKCore kind, int uid)
{
    if (passes(kind))
        emit signal_onUserJoined(QString::number(uid));
}

void SDKEventsBus::emitUserLeaved(AVSDK::SDKCore kind, int uid)
{
    if (passes(kind))
        emit signal_onUserLeaved(QString::number(uid));
}

void SDKEventsBus::emitConnectionLost(AVSDK::SDKCore kind)
{
    if (passes(kind))
        emit signal_onConnectionLost();
}

void SDKEventsBus::emitUserVolume(AVSDK::SDKCore kind, int uid, int vol)
{
    if (passes(kind))
        emit signal_onUserVolume(userIdText(uid), vol);
}

void SDKEventsBus::emitCurrentAudioVolume(AVSDK::SDKCore kind, int vol)
{
    Q_UNUSED(kind)
    emit signal_currentAudioVolum(vol);
}

void SDKEventsBus::emitNetworkQuality(AVSDK::SDKCore kind, int uid, int txQuality, int rxQuality)
{
    if (passes(kind))
        emit signal_onNetworkQuality(userIdText(uid), txQuality, rxQuality);
}

void SDKEventsBus::emitNetworkLost(AVSDK::SDKCore kind, bool lost)
{
    // The signal says the opposite of the argument: lost true arrives as notBad false.
    if (passes(kind))
        emit signal_onNetworkStateChanged(!lost);
}

void SDKEventsBus::emitLocalAudioEnabled(AVSDK::SDKCore kind, bool enabled)
{
    // Inverted as well: enabled true arrives as mute false.
    if (passes(kind))
        emit signal_onLocalAudioMuteChanged(!enabled);
}

void SDKEventsBus::emitUserMuteVideo(AVSDK::SDKCore kind, int uid, bool muted)
{
    if (passes(kind))
        emit signal_UserMuteVideo(QString::number(uid), muted);
}

void SDKEventsBus::emitUserMuteAudio(AVSDK::SDKCore kind, int uid, bool muted)
{
    // A remote audio mute reaches no listener.
    Q_UNUSED(kind)
    Q_UNUSED(uid)
    Q_UNUSED(muted)
}

void SDKEventsBus::emitRequestChannelKey(AVSDK::SDKCore kind)
{
    Q_UNUSED(kind)
    emit signal_onReuqestChannelKey();
}

void SDKEventsBus::emitStartScreenCapture(AVSDK::SDKCore kind, const QSize &size)
{
    if (passes(kind))
        emit signal_startScreenCapture(size);
}

void SDKEventsBus::emitStopScreenCapture(AVSDK::SDKCore kind)
{
    if (passes(kind))
        emit signal_stopScreenCapture();
}

void SDKEventsBus::emitStartAudioMixing(AVSDK::SDKCore kind)
{
    if (passes(kind))
        emit signal_onStartAudioMixing();
}

void SDKEventsBus::emitVideoBitrate(AVSDK::SDKCore kind, int bitrate)
{
    if (passes(kind))
        emit signal_onVideoBitrate(bitrate);
}

void SDKEventsBus::emitLastmileQuality(int quality)
{
    emit signal_onLastmailQuality(quality);
}

void SDKEventsBus::emitSDKReleased(AVSDK::SDKCore kind)
{
    // Must stay unfiltered: SDKGroup has already moved its current kind off the old engine before
    // releasing it, so passes would swallow this event.
    emit signal_onSDKReleased(kind);
}

void SDKEventsBus::emitError(AVSDK::SDKCore kind, int errCode, const QString &detail)
{
    // Logged before the signal, so an error leaves a trace even when nobody listens. Errors of an
    // engine being replaced still get through.
    qCritical().noquote() << QStringLiteral("Sdke type:%1, errorCode:%2, detail:%3").arg(kind).arg(errCode).arg(detail);
    emit signal_onError(kind, errCode, detail);
}

void SDKEventsBus::emitDeviceError(
    AVSDK::SDKCore kind, const QString &deviceId, int deviceType, int errCode, const QString &detail)
{
    emit signal_onDeviceError(kind, deviceId, deviceType, errCode, detail);
}

void SDKEventsBus::emitNetworkResume()
{
    emit signal_onNetworkResume();
}

void SDKEventsBus::emitCameraUsedBusy()
{
    emit signal_onCamerUsedBusy();
}

void SDKEventsBus::emitBGMPlayFinished()
{
    emit signal_onBGMPlayFinished();
}

void SDKEventsBus::emitAudioInputDevicesChanged(AVSDK::SDKCore kind, const QVector<AVSDK::DeviceInfo> &list)
{
    // The pointer is loaded once into a local, so the null test and the call use the same value
    // even if another thread replaces the callback in between.
    if (IDeviceCallback *callback = deviceCallback())
        callback->onAudioInputDevicesChanged(kind, list);
}

void SDKEventsBus::emitAudioOutputDevicesChanged(AVSDK::SDKCore kind, const QVector<AVSDK::DeviceInfo> &list)
{
    if (IDeviceCallback *callback = deviceCallback())
        callback->onAudioOutputDevicesChanged(kind, list);
}

void SDKEventsBus::emitVideoDevicesChanged(AVSDK::SDKCore kind, const QVector<AVSDK::DeviceInfo> &list)
{
    if (IDeviceCallback *callback = deviceCallback())
        callback->onVideoDevicesChanged(kind, list);
}

void SDKEventsBus::emitAudioInputSwitched()
{
    // SDKProxy calls this before it asks the engine, so it tells of a choice made, not of a device
    // already running.
    if (IDeviceCallback *callback = deviceCallback())
        callback->onAudioInputDeviceSwitched();
}

void SDKEventsBus::emitAudioOutputSwitched()
{
    if (IDeviceCallback *callback = deviceCallback())
        callback->onAudioOutputDeviceSwitched();
}

void SDKEventsBus::emitVideoDeviceSwitched()
{
    if (IDeviceCallback *callback = deviceCallback())
        callback->onVideoDeviceSwitched();
}
