// The Agora-kind engine's vendor callbacks, on the vendor's threads, and the slots they are queued
// to on the GUI thread: bus events, statistics, logs and records.
#include "core/ActionLog.h"
#include "core/EventRecord.h"
#include "core/SignalQueueMgr.h"
#include "rtc/AVSDK.h"
#include "rtc/AgoraSDK.h"
#include "rtc/SDKEventsBus.h"

#include <QDebug>

// --- Vendor callbacks ----------------------------------------------------------------------------
// Texts and records are valid only during a callback: each is copied into Qt values at once.

namespace {

// Makes a deep copy from UTF-8, so the result may outlive the callback that lent the pointer; null
// becomes a null QString instead of a crash.
QString textOf(const char *text)
{
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

// Disabled and unplugged are the two states that raise a device error; other states only refresh
// the lists.
bool isUnusableDeviceState(int state)
{
    return state == agora::rtc::MEDIA_DEVICE_STATE_DISABLED || state == agora::rtc::MEDIA_DEVICE_STATE_UNPLUGGED;
}

// Shared by the rejoin record (238) and the leave record (239), whose only added field is the
// room.
void writeRoomEvent(int id, const QString &name, const QString &room)
{
    EventRecord(id, name).text(QStringLiteral("room"), room).write();
}

} // namespace

// A warning without text is dropped, code included.
void AgoraSDK::onWarning(int warn, const char *msg)
{
    if (msg != nullptr)
        qWarning().noquote() << QStringLiteral("agora onWarning:warn:%1, msg:%2").arg(warn).arg(textOf(msg));
}

void AgoraSDK::onError(int err, const char *msg)
{
    // Even without text the error is queued, since the slot reports the code on its own.
    QMetaObject::invokeMethod(this, "slot_onError", Qt::QueuedConnection, Q_ARG(int, err), Q_ARG(QString, textOf(msg)));
}

// Runs on a vendor thread, so it only copies the arguments into a queued call. The unsigned uid is
// cast to int because Q_ARG types must match the slot's signature; all uid callbacks here do this.
void AgoraSDK::onJoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed)
{
    QMetaObject::invokeMethod(this, "slot_onJoinChannelSuccess", Qt::QueuedConnection, Q_ARG(QString, textOf(channel)),
        Q_ARG(int, int(uid)), Q_ARG(int, elapsed));
}

void AgoraSDK::onRejoinChannelSuccess(const char *channel, agora::rtc::uid_t uid, int elapsed)
{
    QMetaObject::invokeMethod(this, "slot_onRejoinChannelSuccess", Qt::QueuedConnection,
        Q_ARG(QString, textOf(channel)), Q_ARG(int, int(uid)), Q_ARG(int, elapsed));
}

void AgoraSDK::onLeaveChannel(const agora::rtc::RtcStats &stats)
{
    // Here stats is the parameter, which hides the member of the same name. The queued call keeps
    // its own copy of the record, for which Qt must know the type as a registered meta type.
    QMetaObject::invokeMethod(this, "slot_onLeaveChannel", Qt::QueuedConnection, Q_ARG(agora::rtc::RtcStats, stats));
}

void AgoraSDK::onUserJoined(agora::rtc::uid_t uid, int elapsed)
{
    QMetaObject::invokeMethod(
        this, "slot_onUserJoined", Qt::QueuedConnection, Q_ARG(int, int(uid)), Q_ARG(int, elapsed));
}

void AgoraSDK::onUserOffline(agora::rtc::uid_t uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason)
{
    // The reason travels as the vendor's enum, so that type too must be registered with Qt, under
    // this very name, for the call to be queued.
    QMetaObject::invokeMethod(this, "slot_onUserLeaved", Qt::QueuedConnection, Q_ARG(int, int(uid)),
        Q_ARG(agora::rtc::USER_OFFLINE_REASON_TYPE, reason));
}

void AgoraSDK::onLastmileQuality(int quality)
{
    // Brings the result of the test started by testNetworkSpeed.
    QMetaObject::invokeMethod(this, "slot_onLastmileQuality", Qt::QueuedConnection, Q_ARG(int, quality));
}

void AgoraSDK::onConnectionInterrupted()
{
    QMetaObject::invokeMethod(this, "slot_onConnectionInterrupted", Qt::QueuedConnection);
}

void AgoraSDK::onConnectionLost()
{
    QMetaObject::invokeMethod(this, "slot_onConnnectionLost", Qt::QueuedConnection);
}

void AgoraSDK::onApiCallExecuted(int err, const char *api, const char *result)
{
    const QString apiName = textOf(api);
    // The two texts go into one arg() call, which fills both places in a single pass: a "%3"
    // inside the API name stays as it is. Chained calls would replace it with the result text.
    ActionLog::instance()->actionNormal(QStringLiteral("rtc_api_call_execute"),
        QStringLiteral("{code:%1, apiName:%2, result:%3}").arg(err).arg(apiName, textOf(result)));
    qInfo().noquote() << QStringLiteral("onApiCallExecuted api:%1, error:%2").arg(apiName).arg(err);
}

void AgoraSDK::onRequestChannelKey()
{
    QMetaObject::invokeMethod(this, "slot_onRequestChannelKey", Qt::QueuedConnection);
}

// Logs only values from 3 up but counts every one. A quality of 2 goes to the statistics alone; a
// quality of 3 is also written to the action log and the debug log.
void AgoraSDK::onAudioQuality(agora::rtc::uid_t uid, int quality, unsigned short delay, unsigned short lost)
{
    if (quality >= 3) {
        const QString text
            = QStringLiteral("{uid:%1,quality:%2,delay:%3,lost:%4}").arg(uid).arg(quality).arg(delay).arg(lost);
        ActionLog::instance()->actionNormal(QStringLiteral("rtc_audio_quality"), text);
        qInfo().noquote() << text;
    }
    // Must stay outside the threshold check, or timerUpdateAudioQuality would report from the bad
    // samples only.
    stats.addAudioQuality(uid, quality, delay, lost);
}

void AgoraSDK::onRtcStats(const agora::rtc::RtcStats &record)
{
    qInfo().noquote() << QStringLiteral("Agora - UpLossRate:%1%, DownLossRate:%2%, App CPU:%3%, System CPU:%4%, RTT:%5")
                             .arg(record.txPacketLossRate)
                             .arg(record.rxPacketLossRate)
                             .arg(record.cpuAppUsage)
                             .arg(record.cpuTotalUsage)
                             .arg(record.gatewayRtt);
    // The gate is asked first, for every record, and the load is compared only if it passes.
    // Swapping the two would ask the gate only under high load and so change when it opens.
    if (stats.passCpuAlarmGate() && record.cpuTotalUsage >= AgoraEngineStats::kCpuAlarmPercent) {
        // The hub exists from start-up; it is never created on a vendor thread.
        if (SignalQueueMgr *hub = Singleton<SignalQueueMgr>::existing())
            hub->signalCpuResourceAlarm(uint(record.cpuTotalUsage));
        else
            qWarning() << "no signal hub for the cpu alarm";
    }
    // A gate of its own, so the CPU alarm and the usage step do not hold each other back.
    if (stats.passStatsGate())
        stats.cpuUsageStep(record);
}

void AgoraSDK::onNetworkQuality(agora::rtc::uid_t uid, int txQuality, int rxQuality)
{
    // One bad direction is enough: tx 1 and rx 3 is logged, tx 2 and rx 2 is not. Queueing and
    // statistics below happen either way.
    if (txQuality >= 3 || rxQuality >= 3) {
        ActionLog::instance()->actionNormal(QStringLiteral("rtc_network_quality"),
            QStringLiteral("{uid:%1,txQuality:%2,rxQuality:%3}").arg(uid).arg(txQuality).arg(rxQuality));
        qInfo().noquote() << QStringLiteral("onNetworkQuality::uid:%1, txQuality:%2, rxQuality:%3")
                                 .arg(uid)
                                 .arg(txQuality)
                                 .arg(rxQuality);
    }
    QMetaObject::invokeMethod(this, "slot_onUserNetworkQuality", Qt::QueuedConnection, Q_ARG(int, int(uid)),
        Q_ARG(int, txQuality), Q_ARG(int, rxQuality));
    stats.addNetworkQuality(uid, txQuality, rxQuality);
}

void AgoraSDK::onLocalVideoStats(const agora::rtc::LocalVideoStats &record)
{
    qInfo().noquote() << QStringLiteral("Agora local video sentBitrate:%1, sentFrameRate: %2")
                             .arg(record.sentBitrate)
                             .arg(record.sentFrameRate);
    // The statistics judge whether a low rate has lasted, so every record must be passed in, good
    // ones included.
    if (stats.lowFrameRateLasted(record.sentFrameRate)) {
        // The record names no camera, so the device id is empty and the text carries the measured
        // rate. Code 10002 sets this apart from the 10001 of a disabled or unplugged device.
        SDKEventsBus::instance()->emitDeviceError(1, QString(), PELTO_DEVICE_CAMERA, 10002,
            QStringLiteral("Current sent frame rate value:%1").arg(record.sentFrameRate));
    }
    QMetaObject::invokeMethod(this, "slot_onLocalVideoBitrate", Qt::QueuedConnection, Q_ARG(int, record.sentBitrate));
}

// Only writes a log line; nothing is queued or counted.
void AgoraSDK::onRemoteVideoStats(const agora::rtc::RemoteVideoStats &record)
{
    qInfo().noquote() << QStringLiteral(" uid: %1 delay: %2 width: %3height: %4 receivedBitrate: %5receivedFrameRate: "
                                        "%6 rxStreamType: %7")
                             .arg(record.uid)
                             .arg(record.delay)
                             .arg(record.width)
                             .arg(record.height)
                             .arg(record.receivedBitrate)
                             .arg(record.receivedFrameRate)
                             .arg(record.rxStreamType);
}

// Each state change is written at critical level, so the level alone does not mean failure; a
// failed state adds a line of its own before the general one.
void AgoraSDK::onLocalAudioStateChanged(
    agora::rtc::LOCAL_MEDIA_STREAM_STATE state, agora::rtc::LOCAL_MEDIA_STREAM_ERROR error)
{
    if (state == agora::rtc::LOCAL_STREAM_STATE_FAILED)
        qCritical().noquote() << QStringLiteral("Agora local audio stream error,errCode:[%1]").arg(error);
    qCritical().noquote()
        << QStringLiteral("Agora local audio changed state, stateCode:[%1], errCode:[%2]").arg(state).arg(error);
}

void AgoraSDK::onAudioVolumeIndication(
    const agora::rtc::AudioVolumeInfo *speakers, unsigned int speakerNumber, int totalVolume)
{
    // Leaves before the total is handled too, so a report without speakers queues no volume at
    // all.
    if (speakers == nullptr || speakerNumber == 0)
        return;
    // The vendor's array is read-only and reused: work on a copy.
    QVector<AgoraEngineStats::Speaker> copy;
    // The cap limits only the memory reserved up front, not the speakers copied: with 2000
    // speakers, 1024 places are reserved and the vector grows for the rest.
    copy.reserve(int(qMin<unsigned int>(speakerNumber, 1024)));
    for (unsigned int i = 0; i < speakerNumber; ++i)
        copy.append({speakers[i].uid, speakers[i].volume});
    for (const AgoraEngineStats::Speaker &speaker : copy) {
        // The clamp keeps the cast to int from going negative: a volume of 4294967295 is sent as
        // 2147483647.
        QMetaObject::invokeMethod(this, "slot_onUserVolume", Qt::QueuedConnection, Q_ARG(int, int(speaker.uid)),
            Q_ARG(int, int(qMin<unsigned int>(speaker.volume, 0x7fffffffu))));
    }
    // Posted after the speakers, and calls queued from one thread to one object run in order, so
    // the total closes each round.
    QMetaObject::invokeMethod(this, "slot_onTotalVolume", Qt::QueuedConnection, Q_ARG(int, totalVolume));
    // Limits only the two log entries; the queued volumes and the statistics get every report.
    if (stats.passSpeakersLogGate()) {
        ActionLog::instance()->actionNormal(QStringLiteral("rtc_audio_volume_indication_speakers"),
            QStringLiteral("{count:%1, volume:%2}").arg(speakerNumber).arg(totalVolume));
        qInfo().noquote() << QStringLiteral("<DeviceManager> onAudioVolumeIndication totalVolume:%1").arg(totalVolume);
    }
    stats.addVolumes(copy);
}

void AgoraSDK::onFirstLocalVideoFrame(int width, int height, int elapsed)
{
    ActionLog::instance()->actionNormal(QStringLiteral("rtc_video_local_video_first"),
        QStringLiteral("{width:%1,height:%2,elapsed:%3}").arg(width).arg(height).arg(elapsed));
}

void AgoraSDK::onFirstRemoteVideoDecoded(agora::rtc::uid_t uid, int width, int height, int elapsed)
{
    ActionLog::instance()->actionNormal(QStringLiteral("rtc_video_remote_video_decode_first"),
        QStringLiteral("{uid:%1,width:%2,height:%3,elapsed:%4}").arg(uid).arg(width).arg(height).arg(elapsed));
}

void AgoraSDK::onUserMuteAudio(agora::rtc::uid_t uid, bool muted)
{
    QMetaObject::invokeMethod(
        this, "slot_onUserMuteAudio", Qt::QueuedConnection, Q_ARG(int, int(uid)), Q_ARG(bool, muted));
}

void AgoraSDK::onUserMuteVideo(agora::rtc::uid_t uid, bool muted)
{
    QMetaObject::invokeMethod(
        this, "slot_onUserMuteVideo", Qt::QueuedConnection, Q_ARG(int, int(uid)), Q_ARG(bool, muted));
}

// An unplugged microphone queues two calls: slot_onDeviceChanged, then slot_onDeviceErrorChanged
// with the recording type.
void AgoraSDK::onAudioDeviceStateChanged(const char *deviceId, int deviceType, int deviceState)
{
    const QString id = textOf(deviceId);
    qInfo().noquote() << "deviceId:" << id << ", type:" << deviceType << ", state:" << deviceState;
    // Queued before the error, so the bus has the new lists by the time the error for the lost
    // device arrives.
    QMetaObject::invokeMethod(this, "slot_onDeviceChanged", Qt::QueuedConnection);
    const bool audioDevice
        = deviceType == agora::rtc::AUDIO_PLAYOUT_DEVICE || deviceType == agora::rtc::AUDIO_RECORDING_DEVICE;
    // The type test keeps other device types from being reported as broken audio devices.
    if (audioDevice && isUnusableDeviceState(deviceState)) {
        QMetaObject::invokeMethod(this, "slot_onDeviceErrorChanged", Qt::QueuedConnection, Q_ARG(QString, id),
            Q_ARG(int, deviceType), Q_ARG(int, deviceState));
    }
}

void AgoraSDK::onCameraReady()
{
    ActionLog::instance()->actionNormal(QStringLiteral("rtc_camera_ready"), QStringLiteral("{}"));
}

void AgoraSDK::onAudioMixingFinished()
{
    QMetaObject::invokeMethod(this, "slot_onAudioMixStoped", Qt::QueuedConnection);
}

void AgoraSDK::onVideoDeviceStateChanged(const char *deviceId, int deviceType, int deviceState)
{
    const QString id = textOf(deviceId);
    qInfo().noquote() << "deviceId:" << id << ", type:" << deviceType << ", state:" << deviceState;
    // Refreshes only the video list, where the audio callback refreshes all three.
    QMetaObject::invokeMethod(this, "slot_onVideoDeviceChanged", Qt::QueuedConnection);
    if (deviceType == agora::rtc::VIDEO_CAPTURE_DEVICE && isUnusableDeviceState(deviceState)) {
        QMetaObject::invokeMethod(this, "slot_onDeviceErrorChanged", Qt::QueuedConnection, Q_ARG(QString, id),
            Q_ARG(int, deviceType), Q_ARG(int, deviceState));
    }
}

void AgoraSDK::onLocalVideoStateChanged(
    agora::rtc::LOCAL_MEDIA_STREAM_STATE state, agora::rtc::LOCAL_MEDIA_STREAM_ERROR error)
{
    // Both parts are needed: a busy error outside the failed state, or a failure for another
    // reason, is only logged.
    if (state == agora::rtc::LOCAL_STREAM_STATE_FAILED && error == agora::rtc::LOCAL_STREAM_ERROR_DEVICE_BUSY)
        SDKEventsBus::instance()->emitCameraUsedBusy();
    qCritical().noquote()
        << QStringLiteral("Agora local video changed state, stateCode:[%1], errCode:[%2]").arg(state).arg(error);
}

// --- Engine slots (GUI thread) -------------------------------------------------------------------
// After an asynchronous release each does nothing: the task runner is destroying what they use.

void AgoraSDK::slot_onJoinChannelSuccess(QString cid, int uid, int elapsed)
{
    Q_UNUSED(elapsed)
    if (isReleased())
        return;
    qInfo().noquote() << "AgoraSDK::onJoinChannelSuccess cid:" << cid << ", uid:" << uid;
    // Stored before the join is reported, because the slots for joining and leaving users and for
    // errors take the room from stats.channelId().
    stats.setJoined(cid, uid);
    reportSelfJoined(cid, uid, QStringLiteral("agora_rtc_join_success"));
}

// Reports the network as back rather than a second join, and leaves the stored channel as it was.
void AgoraSDK::slot_onRejoinChannelSuccess(QString cid, int uid, int elapsed)
{
    Q_UNUSED(elapsed)
    if (isReleased())
        return;
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_rejoinchannel"), QStringLiteral("{uid:%1,channel:%2}").arg(uid).arg(cid));
    reportNetworkBack();
    qInfo().noquote() << "slot_onRejoinChannelSuccess cid:" << cid << ", uid:" << uid;
    writeRoomEvent(238, QStringLiteral("agora_rtc_rejoin"), cid);
}

// Resets the state, then logs, closes the CPU statistics, tells the bus and writes the record.
// After a release none of this happens.
void AgoraSDK::slot_onLeaveChannel(agora::rtc::RtcStats stat)
{
    if (isReleased())
        return;
    qInfo() << "onLeaveChannel";
    channelStateValue = 0;
    // Read once, before the bus event runs other code, so the action log and the record name the
    // same channel.
    const QString left = stats.leftChannelId();
    ActionLog::instance()->actionNormal(QStringLiteral("rtc_exitchannel"), QStringLiteral("{channelId:%1}").arg(left));
    // The final record goes in directly, without the gate onRtcStats uses, so it is counted
    // whenever it comes.
    stats.cpuUsageStep(stat);
    SDKEventsBus::instance()->emitSelfLeaved(kind());
    writeRoomEvent(239, QStringLiteral("agora_exit"), left);
}

void AgoraSDK::slot_onUserJoined(int uid, int elapsed)
{
    Q_UNUSED(elapsed)
    if (isReleased())
        return;
    qInfo() << "onUserJoined" << uid;
    // Uses the same event name as the own join; the separate report function tells the two apart.
    reportUserJoined(uid, QStringLiteral("agora_rtc_join_success"), stats.channelId());
}

void AgoraSDK::slot_onUserLeaved(int uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason)
{
    if (isReleased())
        return;
    qInfo().noquote() << "slot_onUserLeaved, uid:" << uid << ", reason:" << int(reason);
    reportUserLeft(uid, int(reason), QStringLiteral("agora_exit"), stats.channelId());
}

// Sends both a network-lost event and error 10000. A full loss takes slot_onConnnectionLost
// instead, and a successful rejoin calls reportNetworkBack.
void AgoraSDK::slot_onConnectionInterrupted()
{
    if (isReleased())
        return;
    qWarning() << "Agora rtc Connection Interrupted";
    ActionLog::instance()->actionError(QStringLiteral("rtc_video_connect_interrupted"), QStringLiteral("{}"));
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitNetworkLost(kind(), true);
    bus->emitError(1, 10000, QStringLiteral("sdk connection interrupted"));
}

void AgoraSDK::slot_onConnnectionLost()
{
    if (isReleased())
        return;
    qWarning() << "Agora rtc video connect losted.";
    ActionLog::instance()->actionError(QStringLiteral("rtc_video_connect_losted"), QStringLiteral("{}"));
    // Hands the whole report to the base class helper, so no bus event is sent here.
    reportConnectionLost(1, QStringLiteral("sdk connection losted"));
}

void AgoraSDK::slot_onError(int error, QString detail)
{
    if (isReleased())
        return;
    // The vendor's text is filled in last, so percent signs inside it are not taken for places to
    // fill.
    qCritical().noquote()
        << QStringLiteral("Agora sdk error callback, error code:[%1], error Message:[%2]").arg(error).arg(detail);
    // The bus gets the code with an empty text; the vendor's own message stays in the log line
    // above.
    SDKEventsBus::instance()->emitError(1, error, QString());
    ActionLog::instance()->actionError(QStringLiteral("rtc_occur_error"), QStringLiteral("{code:%1}").arg(error));
    // Stores the room with the code, taken from the last join kept in the statistics.
    EventRecord(271, QStringLiteral("agora_rtc_error"))
        .text(QStringLiteral("room"), stats.channelId())
        .number(QStringLiteral("error_code"), error)
        .write();
}

void AgoraSDK::slot_onUserMuteAudio(int uid, bool mute)
{
    if (isReleased())
        return;
    SDKEventsBus::instance()->emitUserMuteAudio(kind(), uid, mute);
}

void AgoraSDK::slot_onRequestChannelKey()
{
    if (isReleased())
        return;
    qCritical() << "Request channel key error.";
}

void AgoraSDK::slot_onAudioMixStoped()
{
    if (isReleased())
        return;
    qInfo() << "Audio mix stoped";
    // Carries no engine kind, unlike the mute and bitrate events.
    SDKEventsBus::instance()->emitBGMPlayFinished();
}

// Gets the sent bitrate of every local video record, not just of those with a low frame rate.
void AgoraSDK::slot_onLocalVideoBitrate(int bitrate)
{
    if (isReleased())
        return;
    SDKEventsBus::instance()->emitVideoBitrate(kind(), bitrate);
}

void AgoraSDK::slot_onLastmileQuality(int quality)
{
    if (isReleased())
        return;
    qInfo() << "Agora last mile network quality value: " << quality;
    // Passes the vendor's quality value on unchanged.
    SDKEventsBus::instance()->emitLastmileQuality(quality);
}

// Reports on the GUI thread what onAudioQuality has gathered on vendor threads, which keeps the
// reporting work out of the callbacks.
void AgoraSDK::timerUpdateAudioQuality()
{
    if (isReleased())
        return;
    stats.reportAudioQuality();
}
