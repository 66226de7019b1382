/*
 * Turns SDK callbacks into queued slot calls on the engine, each reduced to numbers, flags and
 * copied strings so that nothing queued points into SDK memory after the callback returns. User
 * ids become numbers through uidOf(), and "available" is handed on as its opposite, "muted". Calls
 * queued from one thread reach the engine in the order they were made. Some callbacks only write a
 * log line, and onStatistics() thins part of its output with two timestamps kept between calls.
 */
#include "rtc/TencentCallback.h"

#include "core/Clock.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/TencentFrameObserver.h"
#include "rtc/TencentSDK.h"

#include <QDebug>
#include <QMetaObject>

namespace {

// Built once, on first use, from whichever thread reports first.
const QString &statisticsFormat()
{
    // The string is shared by all calls and stays unchanged, since arg() returns a new string each
    // time.
    static const QString format
        = QStringLiteral("Tencent - UpLossRate:%1%, DownLossRate:%2%, App CPU:%3%, System CPU:%4%, RTT:%5");
    return format;
}

QString textOf(const char *text)
{
    // A copy: the SDK's text is valid only during the call.
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

} // namespace

TencentCallback::TencentCallback(TencentSDK *owner, ITRTCCloud *engine)
    : sdk(owner)
    , m_engine(engine)
{ }

// Translates by name instead of casting, because the two numberings are independent; 0 is the
// answer for a kind without a counterpart.
int TencentCallback::deviceTypeOf(int sdkDeviceType)
{
    switch (sdkDeviceType) {
    case TRTCDeviceTypeMic:
        return 2;
    case TRTCDeviceTypeSpeaker:
        return 1;
    case TRTCDeviceTypeCamera:
        return 3;
    default:
        return 0;
    }
}

// "42" gives 42, while "12a" or a number too large for int gives 0. A receiver therefore can't
// tell an unreadable id from a real user 0.
int TencentCallback::uidOf(const char *userId)
{
    if (userId == nullptr)
        return 0;
    bool ok = false;
    const int uid = QByteArray(userId).toInt(&ok, 10);
    return ok ? uid : 0;
}

// The slot is found by its name and argument types at run time. Renaming it or changing its
// parameters in the engine still compiles, but the call then fails with only a Qt warning; this
// holds for every invokeMethod here.
void TencentCallback::onError(TXLiteAVError errCode, const char *errMsg, void *arg)
{
    Q_UNUSED(arg)
    QMetaObject::invokeMethod(
        sdk, "slot_onError", Qt::QueuedConnection, Q_ARG(int, int(errCode)), Q_ARG(QString, textOf(errMsg)));
}

void TencentCallback::onWarning(TXLiteAVWarning warningCode, const char *warningMsg, void *arg)
{
    // The message is filled in last, so a "%1" inside the SDK's text is printed as it is and not
    // taken for a placeholder.
    Q_UNUSED(arg)
    qWarning().noquote()
        << QStringLiteral("Callback warning code: %1, msg: %2").arg(int(warningCode)).arg(textOf(warningMsg));
}

// A negative result ends here: no local media is started and no join success is queued. Any other
// result is passed on even when there is no local view, in which case only the start of preview,
// volume reports and audio is left out.
void TencentCallback::onEnterRoom(int result)
{
    if (result < 0)
        return;
    // The SDK wants these from its own thread right after the entry; the view flag is atomic.
    if (sdk->hasLocalView() && m_engine != nullptr) {
        m_engine->startLocalPreview(nullptr);
        m_engine->enableAudioVolumeEvaluation(kVolumeIntervalMs);
        m_engine->startLocalAudio();
    }
    QMetaObject::invokeMethod(sdk, "slot_onJoinChannelSuccess", Qt::QueuedConnection, Q_ARG(int, result));
}

void TencentCallback::onExitRoom(int reason)
{
    QMetaObject::invokeMethod(sdk, "slot_onLeaveChannel", Qt::QueuedConnection, Q_ARG(int, reason));
}

void TencentCallback::onRemoteUserEnterRoom(const char *userId)
{
    QMetaObject::invokeMethod(sdk, "slot_onUserJoined", Qt::QueuedConnection, Q_ARG(int, uidOf(userId)), Q_ARG(int, 0));
}

void TencentCallback::onRemoteUserLeaveRoom(const char *userId, int reason)
{
    QMetaObject::invokeMethod(
        sdk, "slot_onUserLeaved", Qt::QueuedConnection, Q_ARG(int, uidOf(userId)), Q_ARG(int, reason));
}

// Starts or stops the remote stream directly on the calling thread, then queues the mute state. An
// empty or missing user id skips the SDK calls, but the state is still queued, with uid 0.
void TencentCallback::onUserVideoAvailable(const char *userId, bool available)
{
    if (userId != nullptr && userId[0] != '\0' && m_engine != nullptr) {
        if (available) {
            // The render callback is registered before the view starts, so the observer is in
            // place for the first frame. The view gets no window; frames arrive in the observer as
            // I420 buffers.
            m_engine->setRemoteVideoRenderCallback(
                userId, TRTCVideoPixelFormat_I420, TRTCVideoBufferType_Buffer, sdk->remoteObserver());
            m_engine->startRemoteView(userId, nullptr);
        } else {
            m_engine->setRemoteVideoRenderCallback(
                userId, TRTCVideoPixelFormat_Unknown, TRTCVideoBufferType_Unknown, nullptr);
            m_engine->stopRemoteView(userId);
        }
    }
    QMetaObject::invokeMethod(
        sdk, "slot_onUserMuteVideo", Qt::QueuedConnection, Q_ARG(int, uidOf(userId)), Q_ARG(bool, !available));
}

void TencentCallback::onUserAudioAvailable(const char *userId, bool available)
{
    QMetaObject::invokeMethod(
        sdk, "slot_onUserMuteAudio", Qt::QueuedConnection, Q_ARG(int, uidOf(userId)), Q_ARG(bool, !available));
}

void TencentCallback::onFirstVideoFrame(
    const char *userId, const TRTCVideoStreamType streamType, const int width, const int height)
{
    qInfo().noquote() << QStringLiteral("On first user %1 video frame. StreamType:%2, width:%3, height:%4")
                             .arg(textOf(userId))
                             .arg(int(streamType))
                             .arg(width)
                             .arg(height);
}

void TencentCallback::onFirstAudioFrame(const char *userId)
{
    qInfo().noquote() << QStringLiteral("On first user %1 audio frame.").arg(textOf(userId));
}

void TencentCallback::onSendFirstLocalAudioFrame()
{
    qInfo() << "onSendFirstLocalAudioFrame";
}

void TencentCallback::onNetworkQuality(
    TRTCQualityInfo localQuality, TRTCQualityInfo *remoteQuality, uint32_t remoteQualityCount)
{
    // The SDK gives one quality value per user while the slot takes two, so the same value fills
    // both arguments.
    const int local = int(localQuality.quality);
    QMetaObject::invokeMethod(sdk, "slot_onUserNetworkQuality", Qt::QueuedConnection,
        Q_ARG(int, uidOf(localQuality.userId)), Q_ARG(int, local), Q_ARG(int, local));
    // Only the first remote entry is reported, and only when the list has one.
    if (remoteQuality != nullptr && remoteQualityCount >= 1) {
        const int remote = int(remoteQuality[0].quality);
        QMetaObject::invokeMethod(sdk, "slot_onUserNetworkQuality", Qt::QueuedConnection,
            Q_ARG(int, uidOf(remoteQuality[0].userId)), Q_ARG(int, remote), Q_ARG(int, remote));
    }
}

// Writes the log line on every call, but limits the CPU report and the low frame-rate error to one
// per gate interval each. The two limits use separate timestamps, so one never delays the other.
void TencentCallback::onStatistics(const TRTCStatistics &statistics)
{
    qInfo().noquote() << statisticsFormat()
                             .arg(statistics.upLoss)
                             .arg(statistics.downLoss)
                             .arg(statistics.appCpu)
                             .arg(statistics.systemCpu)
                             .arg(statistics.rtt);
    const qint64 now = Clock::program().nowMs();
    // After a report at 100000 ms the next one goes out at 160000 ms or later; calls in between
    // are dropped, not averaged.
    if (now - lastCpuReportMs >= kReportGateMs) {
        QMetaObject::invokeMethod(
            sdk, "slot_onTrtcStats", Qt::QueuedConnection, Q_ARG(uint, uint(statistics.systemCpu)));
        lastCpuReportMs = now;
    }
    // Without a local stream entry there is no frame rate or bitrate to read, so both the check
    // and the bitrate report are skipped and the frame-rate timestamp stays as it is.
    if (statistics.localStatisticsArray == nullptr || statistics.localStatisticsArraySize == 0)
        return;
    const TRTCLocalStatistics &local = statistics.localStatisticsArray[0];
    // A single report at 10 frames or more restarts the wait. If the last good one came at 100000
    // ms and all later ones show 9, the error goes out at the first report from 160000 ms on.
    if (local.frameRate >= kLowFrameRate)
        lastGoodFrameRateMs = now;
    if (now - lastGoodFrameRateMs >= kReportGateMs) {
        // Moving the timestamp forward spaces repeated errors: while the rate stays low, the next
        // one needs another full interval.
        lastGoodFrameRateMs = now;
        // The bus hands it to listeners on other threads queued.
        SDKEventsBus::instance()->emitDeviceError(TencentSDK::kKind, QString(), 3, 10002,
            QStringLiteral("Current sent frame rate value:%1").arg(local.frameRate));
    }
    QMetaObject::invokeMethod(
        sdk, "slot_onLocalVideoBitrate", Qt::QueuedConnection, Q_ARG(uint, uint(local.videoBitrate)));
}

void TencentCallback::onConnectionLost()
{
    QMetaObject::invokeMethod(sdk, "slot_onConnnectionLost", Qt::QueuedConnection);
}

void TencentCallback::onTryToReconnect()
{
    qInfo() << "Tencent SDK 尝试重新连接到服务器";
}

// The recovery reaches the engine as a successful rejoin, the counterpart of the loss queued by
// onConnectionLost(). The attempts in between are only logged.
void TencentCallback::onConnectionRecovery()
{
    qInfo() << "Tencent SDK 跟服务器的连接恢复";
    QMetaObject::invokeMethod(sdk, "slot_onRejoinChannelSuccess", Qt::QueuedConnection);
}

void TencentCallback::onSpeedTest(const TRTCSpeedTestResult &currentResult, uint32_t finishedCount, uint32_t totalCount)
{
    QMetaObject::invokeMethod(sdk, "slot_onSpeedTest", Qt::QueuedConnection, Q_ARG(int, int(currentResult.quality)),
        Q_ARG(quint32, finishedCount), Q_ARG(quint32, totalCount));
}

void TencentCallback::onUserVoiceVolume(TRTCVolumeInfo *userVolumes, uint32_t userVolumesCount, uint32_t totalVolume)
{
    // The null check sits in the loop condition, so a missing array queues no user volumes but the
    // total below still goes out, after those of the users.
    for (uint32_t i = 0; userVolumes != nullptr && i < userVolumesCount; ++i) {
        QMetaObject::invokeMethod(sdk, "slot_onUserVolume", Qt::QueuedConnection,
            Q_ARG(int, uidOf(userVolumes[i].userId)), Q_ARG(int, int(userVolumes[i].volume)));
    }
    QMetaObject::invokeMethod(sdk, "slot_onTotalVolume", Qt::QueuedConnection, Q_ARG(int, int(totalVolume)));
}

// A removal queues two calls: first the device error with the id, then the change notice. The
// error carries the SDK's own type and state numbers, not those of deviceTypeOf().
void TencentCallback::onDeviceChange(const char *deviceId, TRTCDeviceType type, TRTCDeviceState state)
{
    const QString id = textOf(deviceId);
    qInfo().noquote() << QStringLiteral("onDeviceChange: %1 %2 %3").arg(id).arg(int(type)).arg(int(state));
    if (type != TRTCDeviceTypeUnknow && state == TRTCDeviceStateRemove) {
        QMetaObject::invokeMethod(sdk, "slot_onDeviceErrorChanged", Qt::QueuedConnection, Q_ARG(QString, id),
            Q_ARG(int, int(type)), Q_ARG(int, int(state)));
    }
    // Cameras have their own notice; all other types, including unknown ones, share the second.
    if (type == TRTCDeviceTypeCamera)
        QMetaObject::invokeMethod(sdk, "slot_onVideoDeviceChanged", Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(sdk, "slot_onDeviceChanged", Qt::QueuedConnection);
}

// Both device tests report through the same slot as the total volume in a room, so the slot can't
// tell the sources apart.
void TencentCallback::onTestMicVolume(uint32_t volume)
{
    QMetaObject::invokeMethod(sdk, "slot_onTotalVolume", Qt::QueuedConnection, Q_ARG(int, int(volume)));
}

void TencentCallback::onTestSpeakerVolume(uint32_t volume)
{
    QMetaObject::invokeMethod(sdk, "slot_onTotalVolume", Qt::QueuedConnection, Q_ARG(int, int(volume)));
}

// The error code is dropped, so playback that failed and playback that reached its end give the
// same notice.
void TencentCallback::onPlayBGMComplete(TXLiteAVError errCode)
{
    Q_UNUSED(errCode)
    QMetaObject::invokeMethod(sdk, "slot_onAudioMixStoped", Qt::QueuedConnection);
}
