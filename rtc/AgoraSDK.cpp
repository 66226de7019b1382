/*
 * Drives one vendor engine through its life: init creates and configures it, joinClass and
 * leaveClass enter and leave a channel, and release takes it apart on a worker thread or at once.
 * Media switches travel as JSON parameters through withParameter, while video reaches the widgets
 * through the frame observer. The methods share rtcEngine, which is null before init and after
 * release, so they test it before a direct vendor call. The audio mixing helper is one object for
 * the whole program and holds a copy of that pointer, which has to be withdrawn before the engine
 * goes.
 */
#include "rtc/AgoraSDK.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/EventRecord.h"
#include "core/JsonText.h"
#include "core/SignalQueueMgr.h"
#include "core/WorkThread.h"
#include "rtc/AVSDK.h"
#include "rtc/AgoraAudioMixingHelper.h"
#include "rtc/AgoraDeviceHelper.h"
#include "rtc/AgoraFrameObserver.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SdkMemory.h"
#include "session/AppContext2.h"
#include "session/GlobalCurrentUser.h"

#include <QDebug>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// Answered by withParameter when there is no engine or no parameter interface. It is nonzero, so
// the callers' checks for a result other than 0 take it as a failure.
constexpr int kNoParameterInterface = -7;
constexpr int kConvertedPathSize = 1024;
constexpr int kScreenCaptureFps = 15;
constexpr int kScreenCaptureBitrate = 1000;

// Gives the bare JSON words, which are spliced unquoted into the parameter texts.
const char *boolText(bool value)
{
    return value ? "true" : "false";
}

// Secrets stay out of the log: only whether one was given.
QString maskedSecret(const QString &secret)
{
    return secret.isEmpty() ? QString() : QStringLiteral("***");
}

// Written without a 0x prefix; a null pointer gives "0".
QString hexAddress(const void *pointer)
{
    return QString::number(quintptr(pointer), 16);
}

} // namespace

// The kind given to the base, 4 or 1, has to agree with the numbers used in registerEngineKinds.
// No vendor engine exists yet; init makes it through vendorFactory.
AgoraSDK::AgoraSDK(bool secondProfile, QObject *parent)
    : SDKEngineBase(secondProfile ? 4 : 1, parent)
    , secondProfile(secondProfile)
    , m_frameObserver(std::make_unique<AgoraFrameObserver>())
    , vendorFactory([] { return createAgoraRtcEngine(); })
    , appId(agoraAppId())
{
    audioQualityTimer = new QTimer(this);
    connect(audioQualityTimer, &QTimer::timeout, this, &AgoraSDK::timerUpdateAudioQuality);
    // Runs from construction on, so the slot can fire before init has made an engine.
    audioQualityTimer->start(kAudioQualityIntervalMs);
}

AgoraSDK::~AgoraSDK()
{
    // The device helper goes before the engine, the same order as in the task of release. After an
    // asynchronous release both fields are already empty and the timer id is 0, so this destructor
    // finds little left to do.
    deviceHelper.reset();
    // The vendor's threads stop here, before the fields their callbacks use go.
    releaseVendorEngine();
    if (deviceTimerIdValue != 0) {
        killTimer(deviceTimerIdValue);
        deviceTimerIdValue = 0;
    }
    audioQualityTimer->stop();
}

// The core argument is ignored: each call makes a new object, which the caller ends through
// release.
void AgoraSDK::registerEngineKinds()
{
    AVSDK::SDKGroup::registerEngineFactory(1, [](AVSDK::SDKCore) -> ISDKEngine * { return new AgoraSDK(false); });
    AVSDK::SDKGroup::registerEngineFactory(4, [](AVSDK::SDKCore) -> ISDKEngine * { return new AgoraSDK(true); });
}

// The factory is read only in init, so it has to be set before that. An empty one makes init fail
// with -1.
void AgoraSDK::setVendorFactory(VendorFactory factory)
{
    vendorFactory = std::move(factory);
}

// A value of 0 or less brings back the default. The audio timer restarts at once, but a device
// timer already running keeps its old interval, because deviceRetryMs is read only when that timer
// is started.
void AgoraSDK::setTimerIntervals(int audioQualityMs, int deviceRetryMs)
{
    audioQualityTimer->start(audioQualityMs > 0 ? audioQualityMs : kAudioQualityIntervalMs);
    this->deviceRetryMs = deviceRetryMs > 0 ? deviceRetryMs : kDeviceRetryMs;
}

void AgoraSDK::releaseVendorEngine()
{
    if (rtcEngine == nullptr)
        return;
    AgoraAudioMixingHelper *mixer = AgoraAudioMixingHelper::instance();
    // Another AgoraSDK may have given the shared mixer its own engine since; that one must stay,
    // so the pointer is cleared only if it is ours.
    if (mixer->engine() == rtcEngine)
        mixer->setEngine(nullptr);
    agora::rtc::IRtcEngine *engine = rtcEngine;
    // Cleared before the release, so the field never points to an engine that is already gone.
    rtcEngine = nullptr;
    engine->release(true);
}

// --- Parameters ----------------------------------------------------------------------------------

template<typename Call> int AgoraSDK::withParameter(Call &&call)
{
    // Fetches a new parameter interface for this one call and hands back what the call returned.
    // The pointer is released right after, so a call must not keep it.
    if (rtcEngine == nullptr)
        return kNoParameterInterface;
    void *found = nullptr;
    if (rtcEngine->queryInterface(agora::rtc::AGORA_IID_RTC_ENGINE_PARAMETER, &found) != 0 || found == nullptr)
        return kNoParameterInterface;
    auto *parameter = static_cast<agora::rtc::IRtcEngineParameter *>(found);
    const int result = call(parameter);
    parameter->release();
    return result;
}

int AgoraSDK::setParameters(const QByteArray &json)
{
    return withParameter([&](agora::rtc::IRtcEngineParameter *p) { return p->setParameters(json.constData()); });
}

int AgoraSDK::setObject(const char *key, const QByteArray &value)
{
    return withParameter([&](agora::rtc::IRtcEngineParameter *p) { return p->setObject(key, value.constData()); });
}

int AgoraSDK::setInt(const char *key, int value)
{
    return withParameter([&](agora::rtc::IRtcEngineParameter *p) { return p->setInt(key, value); });
}

int AgoraSDK::setString(const char *key, const char *value)
{
    return withParameter([&](agora::rtc::IRtcEngineParameter *p) { return p->setString(key, value); });
}

void AgoraSDK::setLogFile(const QString &path)
{
    withParameter([&](agora::rtc::IRtcEngineParameter *p) {
        const QByteArray given = path.toUtf8();
        char converted[kConvertedPathSize] = {};
        // The vendor's converted path is preferred; if the conversion fails, the UTF-8 path is
        // passed as given.
        if (p->convertPath(given.constData(), converted, sizeof converted) == 0) {
            // Guarantees an end to the text even if the conversion filled all 1024 bytes.
            converted[kConvertedPathSize - 1] = '\0';
            return p->setString("rtc.log_file", converted);
        }
        return p->setString("rtc.log_file", given.constData());
    });
}

// --- Set-up --------------------------------------------------------------------------------------

int AgoraSDK::init(const QString &logConfigJson)
{
    // A second init counts as a success but configures nothing again, so a new log configuration
    // is ignored.
    if (rtcEngine != nullptr) {
        qInfo() << "videoRtcEngine is already inited";
        return 0;
    }
    rtcEngine = vendorFactory ? vendorFactory() : nullptr;
    if (rtcEngine == nullptr) {
        qCritical() << "create agora rtc engine failed";
        return -1;
    }
    int build = 0;
    const char *version = rtcEngine->getVersion(&build);
    qInfo().noquote() << QStringLiteral("Agora Native SDK version:%1, verionNum:%2")
                             .arg(QString::fromUtf8(version != nullptr ? version : ""))
                             .arg(build);

    // Kept in a named variable because the context holds only a pointer into it, which must stay
    // valid until initialize returns.
    const QByteArray appIdText = appId.toUtf8();
    agora::rtc::RtcEngineContext context;
    context.eventHandler = this;
    context.appId = appIdText.constData();
    if (rtcEngine->initialize(context) != 0) {
        qCritical().noquote() << "initialize failed! this:" << hexAddress(static_cast<QObject *>(this))
                              << " eventHandler:" << hexAddress(context.eventHandler)
                              << " appId:" << maskedSecret(appId);
        // A vendor engine that never initialised is no engine: a later init must try again.
        releaseVendorEngine();
        return -1;
    }
    qInfo() << "RtcEngine initialize success";

    const int captureType = AppContext2::instance()->agoraCaptureType();
    // The results of these settings are not looked at, so a refused parameter does not stop the
    // set-up.
    setParameters(kOpusCodec);
    setInt("che.video.enableAutoVideoResize", 0);
    setInt("che.video.videoCaptureType", captureType);
    // The vendor gets {"interval":200,"smooth":3,"vad":1}.
    setObject("che.audio.volume_indication",
        QStringLiteral(R"({"interval":%1,"smooth":%2,"vad":%3})").arg(200).arg(3).arg(1).toUtf8());
    // The word false goes in without quotes, giving
    // {"rtc.dual_stream_mode":false,"che.video.enableLowBitRateStream":0}.
    setParameters(QStringLiteral(R"({"rtc.dual_stream_mode":%1,"che.video.enableLowBitRateStream":%2})")
                      .arg(QLatin1String("false"))
                      .arg(0)
                      .toUtf8());
    setString("che.video.localViewMirrorSetting", "disableMirror");

    // The path in SdkMemory wins; agoraLogDir from the JSON is used only when that is empty. A
    // missing or non-text value leaves the path empty, and then no log file is set at all.
    QString logPath = SdkMemory::instance()->agoraLogPath;
    if (logPath.isEmpty()) {
        const QJsonDocument config = parseJsonText(logConfigJson.toUtf8());
        const QJsonValue dir = config.object().value(QStringLiteral("agoraLogDir"));
        if (dir.isString())
            logPath = dir.toString();
    }
    if (!logPath.isEmpty())
        setLogFile(logPath);

    const auto profile
        = secondProfile ? agora::rtc::CHANNEL_PROFILE_LIVE_BROADCASTING : agora::rtc::CHANNEL_PROFILE_COMMUNICATION;
    if (rtcEngine->setChannelProfile(profile) != 0) {
        qCritical() << "setChannelProfile failed!";
        // As with a failed initialise: no half-made engine that later answers "already inited".
        releaseVendorEngine();
        return -1;
    }
    rtcEngine->setClientRole(agora::rtc::CLIENT_ROLE_BROADCASTER);

    void *media = nullptr;
    if (rtcEngine->queryInterface(agora::rtc::AGORA_IID_MEDIA_ENGINE, &media) == 0 && media != nullptr) {
        auto *mediaEngine = static_cast<agora::media::IMediaEngine *>(media);
        // The vendor gets a plain pointer while m_frameObserver keeps the ownership, so the
        // observer has to outlive the engine.
        mediaEngine->registerVideoFrameObserver(m_frameObserver.get());
        mediaEngine->release();
    } else {
        // Not fatal: init goes on and can still return 0, as it does when enableVideo fails below.
        qWarning() << "no media engine, no video frames";
    }
    if (rtcEngine->enableVideo() != 0)
        qCritical() << "enableVideo failed";
    qInfo() << "initVideoEngine OK";

    // The helper may still be missing after this call, which is why it is tested again below.
    if (!deviceHelper)
        createDeviceHelper();
    AgoraAudioMixingHelper::instance()->setEngine(rtcEngine);
    // With a helper the device lists are read now. Without one a timer is started at the retry
    // interval, and init succeeds all the same; the test of the id keeps a second timer from being
    // started.
    if (deviceHelper) {
        qInfo() << "get devices after sdk init";
        devicesFetched = true;
        slot_onDeviceChanged();
    } else {
        qInfo() << "start deviceMgr timer";
        if (deviceTimerIdValue == 0)
            deviceTimerIdValue = startTimer(deviceRetryMs, Qt::CoarseTimer);
    }
    return 0;
}

// With sync the object is gone when this returns, so the caller must not touch it again. Otherwise
// the fields are emptied here, on the calling thread, and a task destroys what they held; the
// object itself lives until its own event loop runs deleteLater.
int AgoraSDK::release(bool sync)
{
    qInfo() << "agora release async";
    if (sync) {
        delete this;
        return 0;
    }
    // From here on nothing queued to this object may touch what the task destroys.
    markReleased();
    audioQualityTimer->stop();
    if (deviceTimerIdValue != 0) {
        killTimer(deviceTimerIdValue);
        deviceTimerIdValue = 0;
    }
    AgoraAudioMixingHelper *mixer = AgoraAudioMixingHelper::instance();
    if (mixer->engine() == rtcEngine)
        mixer->setEngine(nullptr);
    // Ownership passes to the task, which deletes the helper; the destructor will find the field
    // empty.
    AgoraDeviceHelper *helper = deviceHelper.release();
    agora::rtc::IRtcEngine *engine = rtcEngine;
    rtcEngine = nullptr;
    const int sdkKind = kind();
    // The order matters: the helper goes before the engine, and the released event is sent only
    // once the engine is gone. The deletion is queued because the task may run on another thread,
    // while a QObject should be deleted in the thread it belongs to.
    auto task = [this, helper, engine, sdkKind] {
        qInfo() << "begin release agora sdk";
        delete helper;
        if (engine != nullptr)
            engine->release(true);
        SDKEventsBus::instance()->emitSDKReleased(sdkKind);
        QMetaObject::invokeMethod(this, "deleteLater", Qt::QueuedConnection);
        qInfo() << "end release agora sdk";
    };
    if (!WorkThread::instance()->post(task)) {
        // The task runner is not there or is stopping (shut-down): the release still completes, here.
        qWarning() << "task runner not taking tasks, releasing agora sdk on this thread";
        task();
    }
    return 0;
}

// --- Simple operations ---------------------------------------------------------------------------

bool AgoraSDK::getSdkVersion(QString &out)
{
    // Without an engine, out is left untouched.
    if (rtcEngine == nullptr)
        return false;
    int build = 0;
    const char *version = rtcEngine->getVersion(&build);
    out = QString::fromUtf8(version != nullptr ? version : "");
    return true;
}

void AgoraSDK::changeLogFile(const QString &path)
{
    qInfo().noquote() << "changeLogFile:" << path;
    if (rtcEngine != nullptr)
        setLogFile(path);
}

int AgoraSDK::uploadLog(const QString &unused)
{
    Q_UNUSED(unused)
    qInfo() << "no impl";
    // Always fails, so a caller never takes the log as uploaded.
    return -1;
}

int AgoraSDK::setVideoProfile(const AVSDK::VideoProfile &profile)
{
    if (rtcEngine == nullptr)
        return -1;
    qInfo().noquote() << QStringLiteral("enter setVideoProfile, profile:%1").arg(profile.profile);
    // A negative profile stands for the default: -1 is sent as 20, while 0 is sent as 0.
    const int result = rtcEngine->setVideoProfile(profile.profile < 0 ? 20 : profile.profile, false);
    if (result != 0)
        qCritical().noquote() << "setVideoProfile error:" << result;
    return result;
}

// State 2 is set as soon as joinClass has its request accepted, so this can be true before the
// vendor confirms the join. leaveClass sets 3 first of all, so a leave that fails also ends up as
// not joined.
bool AgoraSDK::isJoined()
{
    return channelStateValue == 1 || channelStateValue == 2;
}

// Only the frame observer learns of the view; the vendor is not told. It therefore works without
// an engine, and a null view stops the showing of that uid.
int AgoraSDK::setupRemoteVideo(int uid, QWidget *view)
{
    qInfo().noquote() << QStringLiteral("setupRemoteVideo uid:%1, view:%2").arg(uid).arg(hexAddress(view));
    qInfo().noquote() << QStringLiteral("crash:setupRemoteVideo widget:%1, uid:%2").arg(hexAddress(view)).arg(uid);
    m_frameObserver->setView(static_cast<unsigned int>(uid), view);
    return 0;
}

int AgoraSDK::setupLocalVideo(int uid, QWidget *view)
{
    qInfo().noquote() << QStringLiteral("setupLocalVideo uid:%1, view:%2").arg(uid).arg(hexAddress(view));
    qInfo().noquote() << QStringLiteral("crash:setupLocalVideo widget:%1, uid:%2").arg(hexAddress(view)).arg(uid);
    // The uid is kept unsigned, as in the vendor's callbacks: an int of -1 becomes 4294967295.
    m_frameObserver->setView(static_cast<unsigned int>(uid), view);
    return 0;
}

// --- Channel -------------------------------------------------------------------------------------

int AgoraSDK::joinClass(const QString &classId, int uid, QWidget *localView, const QString &key)
{
    // Done before the checks, so even a join that is refused below leaves no earlier channel id in
    // the statistics.
    stats.clearForJoin();
    qInfo().noquote() << QStringLiteral("AgoraSDK::joinClass classId:%1, uid:%2, keys: %3")
                             .arg(classId)
                             .arg(uid)
                             .arg(maskedSecret(key));
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_joinchannel"), QStringLiteral("{channelId:%1}").arg(classId));
    if (classId.isEmpty()) {
        qWarning() << "channel is empty!";
        return -1;
    }
    if (rtcEngine == nullptr) {
        qWarning() << "videoRtcEngine is NULL!";
        return -1;
    }
    setString("che.video.localViewMirrorSetting", "disableMirror");
    // A join without a local view is a silent one. The flag holds until the next joinClass that
    // gets past the checks above, and makes both local switches turn every request into off. It
    // has to be set before they are called below.
    silent = localView == nullptr;
    if (localView != nullptr) {
        qInfo().noquote()
            << QStringLiteral("crash:setupLocalVideo widget:%1, uid:%2").arg(hexAddress(localView)).arg(uid);
        m_frameObserver->setView(static_cast<unsigned int>(uid), localView);
    } else {
        enableLocalAudio(false);
        enableLocalVideo(false);
    }
    qDebug().noquote() << "channelKey:" << maskedSecret(key);
    if (rtcEngine->startPreview() != 0) {
        // Not joined: say so, so the proxy reports a failure instead of a join that never comes.
        qCritical() << "startPreview failed";
        return -1;
    }
    const int captureType = AppContext2::instance()->agoraCaptureType();
    // The capture type, codec and resize settings from init are sent again before the channel is
    // joined; their results do not stop the join.
    setParameters(R"({"che.video.setstream":{"uid":100,"stream":0}})");
    setParameters(kOpusCodec);
    setInt("che.video.videoCaptureType", captureType);
    setInt("che.video.enableAutoVideoResize", 0);
    setInt("che.video.renderer.type", 9);
    // Both texts stay in named variables so that the pointers passed to joinChannel are valid
    // during the call.
    const QByteArray token = key.toUtf8();
    const QByteArray channel = classId.toUtf8();
    const int result
        = rtcEngine->joinChannel(token.constData(), channel.constData(), nullptr, static_cast<agora::rtc::uid_t>(uid));
    if (result != 0) {
        qCritical() << "joinChannel failed";
        ActionLog::instance()->actionError(QStringLiteral("rtc_joinchannel_failure"),
            QStringLiteral("{channelId:%1,code:%2}").arg(classId).arg(result));
        return -1;
    }
    qInfo() << "joinClass OK";
    // A result of 0 means that the request was taken, not that the channel was entered. The
    // channel id in the statistics stays empty until setJoined is called.
    channelStateValue = 2;
    localVideoEnabled = true;
    localAudioEnabled = true;
    // From here on, statistics that arrive for uid 0 are booked under this uid.
    stats.setOwnUid(uid);
    return 0;
}

// State and statistics change before the vendor is asked and are not put back if a step fails. The
// left channel id stays readable through leftChannelId.
int AgoraSDK::leaveClass()
{
    channelStateValue = 3;
    stats.clearForLeave();
    qInfo() << "leaveClass";
    if (rtcEngine == nullptr) {
        qCritical() << "videoRtcEngine is null";
        return -1;
    }
    int result = rtcEngine->stopPreview();
    if (result != 0) {
        qCritical().noquote() << QStringLiteral("stopPreview failed: result: %1").arg(result);
        return -1;
    }
    // Reached only when stopPreview returned 0.
    result = rtcEngine->leaveChannel();
    if (result != 0) {
        qCritical().noquote() << QStringLiteral("leaveChannel failed: result: %1").arg(result);
        return -1;
    }
    return 0;
}

// --- Local and remote media ----------------------------------------------------------------------

int AgoraSDK::enableLocalAudio(bool enable)
{
    // After a join without a local view the microphone cannot be turned on, whatever the caller
    // asks.
    if (silent) {
        qInfo() << "be slient";
        enable = false;
    }
    qInfo().noquote() << QStringLiteral("enableLocalAudio:%1").arg(enable);
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_audio_muted"), QStringLiteral("flag:%1").arg(enable ? 1 : 0));
    // The parameters say mute, the reverse of enable: turning audio on sends false for both keys.
    const char *mute = boolText(!enable);
    const int result
        = setParameters(QStringLiteral(R"({"rtc.audio.mute_me":%1,"che.audio.mute_me":%2})").arg(mute, mute).toUtf8());
    if (result != 0) {
        qCritical().noquote()
            << QStringLiteral("mute audio is failed, isMute:%1  errCode:%2").arg(enable ? 0 : 1).arg(result);
        return -1;
    }
    // The field follows only a change the vendor accepted, and the event goes out only when the
    // value really changed, so repeated calls do not repeat it.
    const bool changed = localAudioEnabled != enable;
    localAudioEnabled = enable;
    if (changed)
        SDKEventsBus::instance()->emitLocalAudioEnabled(kind(), enable);
    return 0;
}

int AgoraSDK::enableLocalVideo(bool enable)
{
    if (silent) {
        qInfo() << "be slient";
        enable = false;
    }
    qInfo().noquote() << QStringLiteral("enableLocalVideo:%1").arg(enable);
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_video_muted"), QStringLiteral("flag:%1").arg(enable ? 1 : 0));
    // The two keys run in opposite directions: turning video off sends
    // {"rtc.video.mute_me":true,"che.video.local.send":false}. Unlike the audio switch, this one
    // sends no event.
    const int result = setParameters(QStringLiteral(R"({"rtc.video.mute_me":%1,"che.video.local.send":%2})")
                                         .arg(QLatin1String(boolText(!enable)), QLatin1String(boolText(enable)))
                                         .toUtf8());
    if (result != 0) {
        qCritical().noquote()
            << QStringLiteral("mute video is failed, isMute:%1  errCode:%2").arg(enable ? 0 : 1).arg(result);
        return -1;
    }
    localVideoEnabled = enable;
    return 0;
}

int AgoraSDK::enableRemoteVideo(int uid, bool enable)
{
    qInfo().noquote() << QStringLiteral("enableRemoteVideo uid:%1, enable:%2").arg(uid).arg(enable);
    // The uid is written unsigned, so -1 appears as 4294967295, the same number under which
    // setupRemoteVideo stores the view.
    const int result = setObject("rtc.video.mute_peer",
        QStringLiteral(R"({"uid":%1,"mute":%2})").arg(uint(uid)).arg(QLatin1String(boolText(!enable))).toUtf8());
    if (result != 0) {
        qCritical().noquote()
            << QStringLiteral("muteRemoteVideoStream is failed, isMute:%1  errCode:%2").arg(enable ? 0 : 1).arg(result);
    }
    // The vendor's own code, or -7 without an engine, is passed on; the local switches turn every
    // failure into -1.
    return result;
}

// Works like enableRemoteVideo, with the audio key.
int AgoraSDK::enableRemoteAudio(int uid, bool enable)
{
    qInfo().noquote() << QStringLiteral("enableRemoteAudio uid:%1, enable:%2").arg(uid).arg(enable);
    const int result = setObject("rtc.audio.mute_peer",
        QStringLiteral(R"({"uid":%1,"mute":%2})").arg(uint(uid)).arg(QLatin1String(boolText(!enable))).toUtf8());
    if (result != 0) {
        qCritical().noquote()
            << QStringLiteral("muteRemoteAudioStream is failed, isMute:%1  errCode:%2").arg(enable ? 0 : 1).arg(result);
    }
    return result;
}

// Answers 0 even when the parameter could not be set.
int AgoraSDK::disableAgoraMicphoneAgc()
{
    qInfo() << "DisableSpeakerAgc";
    setParameters(R"({"che.audio.agcOn":false})");
    return 0;
}

// --- Screen sharing ------------------------------------------------------------------------------

int AgoraSDK::startScreenCapture(QWidget *window, const QRect &area)
{
    // Asking for winId makes Qt create a native window if the widget has none yet. A null window
    // gives 0, which lets the area be used below.
    const agora::rtc::WindowIdType windowId = window != nullptr ? agora::rtc::WindowIdType(window->winId()) : 0;
    qInfo().noquote() << QStringLiteral("startScreenCapture windowId:%1").arg(windowId, 0, 16);
    if (rtcEngine == nullptr)
        return -1;
    agora::rtc::Rect rect;
    const agora::rtc::Rect *shared = nullptr;
    // The area limits the capture only when no window is given; otherwise the rectangle passed is
    // null.
    if (windowId == 0 && !area.isNull()) {
        rect.top = area.top();
        rect.left = area.left();
        // The bottom and right of a QRect are the last pixels inside it, while the vendor gets the
        // edge just past them. An area of 1920x1080 at 0,0 has bottom 1079 and right 1919, sent as
        // 1080 and 1920.
        rect.bottom = area.bottom() + 1;
        rect.right = area.right() + 1;
        shared = &rect;
    }
    const int result = rtcEngine->startScreenCapture(windowId, kScreenCaptureFps, shared, kScreenCaptureBitrate);
    if (result != 0)
        return result;
    // The size reported to listeners is taken from the area if there is one, then from the window,
    // then from the primary screen. An area given together with a window therefore sets this size
    // although it does not limit the capture. With none of the three the size stays invalid.
    QSize size;
    if (!area.isNull())
        size = area.size();
    else if (window != nullptr)
        size = window->size();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        size = screen->size();
    SDKEventsBus::instance()->emitStartScreenCapture(kind(), size);
    return 0;
}

int AgoraSDK::stopScreenCapture()
{
    qInfo() << "stopScreenCapture";
    if (rtcEngine == nullptr)
        return -1;
    const int result = rtcEngine->stopScreenCapture();
    if (result != 0)
        return result;
    // Sent only after the vendor has stopped; a failure returns its code without an event.
    SDKEventsBus::instance()->emitStopScreenCapture(kind());
    return 0;
}

// --- Audio mixing --------------------------------------------------------------------------------

int AgoraSDK::startAudioMixing(const QString &filePath, bool loopback)
{
    // Sent before the mixing is tried, so listeners hear of a start even when the result is a
    // failure.
    SDKEventsBus::instance()->emitStartAudioMixing(kind());
    const int result = AgoraAudioMixingHelper::instance()->startMixing(filePath, loopback, true, 1);
    qInfo().noquote() << QStringLiteral("startAudioMixing result:%1").arg(result);
    return result;
}

int AgoraSDK::stopAudioMixing(const QString &filePath)
{
    qInfo().noquote() << "stopAudioMixing:" << filePath;
    const int result = AgoraAudioMixingHelper::instance()->stopMixing(filePath);
    qInfo().noquote() << QStringLiteral("stopAudioMixing result:%1").arg(result);
    return result;
}

int AgoraSDK::stopAllAudioMixing()
{
    const int result = AgoraAudioMixingHelper::instance()->stopAllMixing();
    qInfo().noquote() << QStringLiteral("stopAllAudioMixing result:%1").arg(result);
    return result;
}

// This and the calls below ask the shared helper, so the answer is about the whole program's
// mixing and not only about this object.
bool AgoraSDK::isAudioMixing()
{
    return AgoraAudioMixingHelper::instance()->isMixing();
}

int AgoraSDK::pauseAudioMixing()
{
    return AgoraAudioMixingHelper::instance()->pauseMixing();
}

int AgoraSDK::resumeAudioMixing()
{
    return AgoraAudioMixingHelper::instance()->resumeMixing();
}

int AgoraSDK::getAudioMixingDuration()
{
    return AgoraAudioMixingHelper::instance()->mixingLengthMs();
}

int AgoraSDK::getAudioMixingCurrentPosition()
{
    return AgoraAudioMixingHelper::instance()->mixingPlayedMs();
}
