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
#include <QTimerEvent>
#include <QWidget>

namespace {

constexpr int kNoParameterInterface = -7;
constexpr int kConvertedPathSize = 1024;
constexpr int kScreenCaptureFps = 15;
constexpr int kScreenCaptureBitrate = 1000;

const char kOpusCodec[] = R"({"che.audio.specify.codec" :"OPUSFB"})";

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

// Secrets stay out of the log: only whether one was given.
QString maskedSecret(const QString &secret)
{
    return secret.isEmpty() ? QString() : QStringLiteral("***");
}

QString hexAddress(const void *pointer)
{
    return QString::number(quintptr(pointer), 16);
}

} // namespace

AgoraSDK::AgoraSDK(bool secondProfile, QObject *parent)
    : QObject(parent)
    , secondProfile(secondProfile)
    , m_frameObserver(std::make_unique<AgoraFrameObserver>())
    , vendorFactory([] { return createAgoraRtcEngine(); })
    , appId(agoraAppId())
{
    audioQualityTimer = new QTimer(this);
    connect(audioQualityTimer, &QTimer::timeout, this, &AgoraSDK::timerUpdateAudioQuality);
    audioQualityTimer->start(kAudioQualityIntervalMs);
}

AgoraSDK::~AgoraSDK()
{
    deviceHelper.reset();
    // The vendor's threads stop here, before the fields their callbacks use go.
    releaseVendorEngine();
    if (deviceTimerIdValue != 0) {
        killTimer(deviceTimerIdValue);
        deviceTimerIdValue = 0;
    }
    audioQualityTimer->stop();
}

void AgoraSDK::registerEngineKinds()
{
    AVSDK::SDKGroup::registerEngineFactory(1, [](AVSDK::SDKCore) -> ISDKEngine * { return new AgoraSDK(false); });
    AVSDK::SDKGroup::registerEngineFactory(4, [](AVSDK::SDKCore) -> ISDKEngine * { return new AgoraSDK(true); });
}

void AgoraSDK::setVendorFactory(VendorFactory factory)
{
    vendorFactory = std::move(factory);
}

void AgoraSDK::setClock(std::function<qint64()> clockMs)
{
    stats.setClock(std::move(clockMs));
}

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
    if (mixer->engine() == rtcEngine)
        mixer->setEngine(nullptr);
    agora::rtc::IRtcEngine *engine = rtcEngine;
    rtcEngine = nullptr;
    engine->release(true);
}

int AgoraSDK::ownUserId()
{
    return GlobalCurrentUser::uid().toInt();
}

// --- Parameters ----------------------------------------------------------------------------------

template<typename Call> int AgoraSDK::withParameter(Call &&call)
{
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
        if (p->convertPath(given.constData(), converted, sizeof converted) == 0) {
            converted[kConvertedPathSize - 1] = '\0';
            return p->setString("rtc.log_file", converted);
        }
        return p->setString("rtc.log_file", given.constData());
    });
}

// --- Set-up --------------------------------------------------------------------------------------

int AgoraSDK::init(const QString &logConfigJson)
{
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
    setParameters(kOpusCodec);
    setInt("che.video.enableAutoVideoResize", 0);
    setInt("che.video.videoCaptureType", captureType);
    setObject("che.audio.volume_indication",
        QStringLiteral(R"({"interval":%1,"smooth":%2,"vad":%3})").arg(200).arg(3).arg(1).toUtf8());
    setParameters(QStringLiteral(R"({"rtc.dual_stream_mode":%1,"che.video.enableLowBitRateStream":%2})")
                      .arg(QLatin1String("false"))
                      .arg(0)
                      .toUtf8());
    setString("che.video.localViewMirrorSetting", "disableMirror");

    QString logPath = SdkMemory::instance().agoraLogPath;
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
        mediaEngine->registerVideoFrameObserver(m_frameObserver.get());
        mediaEngine->release();
    } else {
        qWarning() << "no media engine, no video frames";
    }
    if (rtcEngine->enableVideo() != 0)
        qCritical() << "enableVideo failed";
    qInfo() << "initVideoEngine OK";

    if (!deviceHelper)
        createDeviceHelper();
    AgoraAudioMixingHelper::instance()->setEngine(rtcEngine);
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

void AgoraSDK::createDeviceHelper()
{
    if (rtcEngine == nullptr)
        return;
    auto helper = std::make_unique<AgoraDeviceHelper>(rtcEngine);
    if (!helper->isValid()) {
        qCritical() << "deviceMgr init valid";
        return;
    }
    deviceHelper = std::move(helper);
}

void AgoraSDK::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event)
    if (released.load() || rtcEngine == nullptr)
        return;
    if (!deviceHelper) {
        createDeviceHelper();
        if (!deviceHelper)
            return;
    }
    if (!devicesFetched) {
        qInfo() << "get devices on timer";
        devicesFetched = true;
        slot_onDeviceChanged();
    }
    if (deviceTimerIdValue != 0) {
        killTimer(deviceTimerIdValue);
        deviceTimerIdValue = 0;
    }
}

int AgoraSDK::release(bool sync)
{
    qInfo() << "agora release async";
    if (sync) {
        delete this;
        return 0;
    }
    // From here on nothing queued to this object may touch what the task destroys.
    released.store(true);
    audioQualityTimer->stop();
    if (deviceTimerIdValue != 0) {
        killTimer(deviceTimerIdValue);
        deviceTimerIdValue = 0;
    }
    AgoraAudioMixingHelper *mixer = AgoraAudioMixingHelper::instance();
    if (mixer->engine() == rtcEngine)
        mixer->setEngine(nullptr);
    AgoraDeviceHelper *helper = deviceHelper.release();
    agora::rtc::IRtcEngine *engine = rtcEngine;
    rtcEngine = nullptr;
    const int sdkKind = kind();
    auto task = [this, helper, engine, sdkKind] {
        qInfo() << "begin release agora sdk";
        delete helper;
        if (engine != nullptr)
            engine->release(true);
        SDKEventsBus::instance()->emitSDKReleased(sdkKind);
        QMetaObject::invokeMethod(this, "deleteLater", Qt::QueuedConnection);
        qInfo() << "end release agora sdk";
    };
    WorkThread *runner = WorkThread::instance();
    if (runner->isRunning()) {
        runner->post(task);
    } else {
        // Without the task runner (shut-down) the release still completes, here.
        qWarning() << "task runner not running, releasing agora sdk on this thread";
        task();
    }
    return 0;
}

// --- Simple operations ---------------------------------------------------------------------------

int AgoraSDK::getSdkType()
{
    return kind();
}

bool AgoraSDK::getSdkVersion(QString &out)
{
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
    return -1;
}

int AgoraSDK::setVideoProfile(const AVSDK::VideoProfile &profile)
{
    if (rtcEngine == nullptr)
        return -1;
    qInfo().noquote() << QStringLiteral("enter setVideoProfile, profile:%1").arg(profile.profile);
    const int result = rtcEngine->setVideoProfile(profile.profile < 0 ? 20 : profile.profile, false);
    if (result != 0)
        qCritical().noquote() << "setVideoProfile error:" << result;
    return result;
}

bool AgoraSDK::isJoined()
{
    return channelStateValue == 1 || channelStateValue == 2;
}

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
    m_frameObserver->setView(static_cast<unsigned int>(uid), view);
    return 0;
}

// --- Channel -------------------------------------------------------------------------------------

int AgoraSDK::joinClass(const QString &classId, int uid, QWidget *localView, const QString &key)
{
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
    setParameters(R"({"che.video.setstream":{"uid":100,"stream":0}})");
    setParameters(kOpusCodec);
    setInt("che.video.videoCaptureType", captureType);
    setInt("che.video.enableAutoVideoResize", 0);
    setInt("che.video.renderer.type", 9);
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
    channelStateValue = 2;
    localVideoEnabled = true;
    localAudioEnabled = true;
    stats.setOwnUid(uid);
    return 0;
}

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
    if (silent) {
        qInfo() << "be slient";
        enable = false;
    }
    qInfo().noquote() << QStringLiteral("enableLocalAudio:%1").arg(enable);
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_audio_muted"), QStringLiteral("flag:%1").arg(enable ? 1 : 0));
    const char *mute = boolText(!enable);
    const int result
        = setParameters(QStringLiteral(R"({"rtc.audio.mute_me":%1,"che.audio.mute_me":%2})").arg(mute, mute).toUtf8());
    if (result != 0) {
        qCritical().noquote()
            << QStringLiteral("mute audio is failed, isMute:%1  errCode:%2").arg(enable ? 0 : 1).arg(result);
        return -1;
    }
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

int AgoraSDK::enableLocalVideoDataSend(bool enable)
{
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_video_data_send"), QStringLiteral("flag:%1").arg(enable ? 1 : 0));
    return enableLocalVideo(enable);
}

int AgoraSDK::enableRemoteVideo(int uid, bool enable)
{
    qInfo().noquote() << QStringLiteral("enableRemoteVideo uid:%1, enable:%2").arg(uid).arg(enable);
    const int result = setObject("rtc.video.mute_peer",
        QStringLiteral(R"({"uid":%1,"mute":%2})").arg(uint(uid)).arg(QLatin1String(boolText(!enable))).toUtf8());
    if (result != 0) {
        qCritical().noquote()
            << QStringLiteral("muteRemoteVideoStream is failed, isMute:%1  errCode:%2").arg(enable ? 0 : 1).arg(result);
    }
    return result;
}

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

int AgoraSDK::disableAgoraMicphoneAgc()
{
    qInfo() << "DisableSpeakerAgc";
    setParameters(R"({"che.audio.agcOn":false})");
    return 0;
}

// --- Screen sharing ------------------------------------------------------------------------------

int AgoraSDK::startScreenCapture(QWidget *window, const QRect &area)
{
    const agora::rtc::WindowIdType windowId = window != nullptr ? agora::rtc::WindowIdType(window->winId()) : 0;
    qInfo().noquote() << QStringLiteral("startScreenCapture windowId:%1").arg(windowId, 0, 16);
    if (rtcEngine == nullptr)
        return -1;
    agora::rtc::Rect rect;
    const agora::rtc::Rect *shared = nullptr;
    if (windowId == 0 && !area.isNull()) {
        rect.top = area.top();
        rect.left = area.left();
        rect.bottom = area.bottom() + 1;
        rect.right = area.right() + 1;
        shared = &rect;
    }
    const int result = rtcEngine->startScreenCapture(windowId, kScreenCaptureFps, shared, kScreenCaptureBitrate);
    if (result != 0)
        return result;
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
    SDKEventsBus::instance()->emitStopScreenCapture(kind());
    return 0;
}

// --- Audio mixing --------------------------------------------------------------------------------

int AgoraSDK::startAudioMixing(const QString &filePath, bool loopback)
{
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

// --- Devices and device tests --------------------------------------------------------------------

int AgoraSDK::setAudioInputDevice(const QString &id, const QString &name)
{
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return 1;
    }
    return deviceHelper->setAudioInputDevice(id, name) ? 0 : 1;
}

int AgoraSDK::setAudioOutputDevice(const QString &id, const QString &name)
{
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return 1;
    }
    return deviceHelper->setAudioOutputDevice(id, name) ? 0 : 1;
}

int AgoraSDK::setVideoDevice(const QString &id, const QString &name)
{
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return 1;
    }
    return deviceHelper->setVideoDevice(id, name) ? 0 : 1;
}

AVSDK::DevicePair AgoraSDK::getCurrentAudioInputDevice()
{
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return {};
    }
    return deviceHelper->currentAudioInputDevice();
}

AVSDK::DevicePair AgoraSDK::getCurrentAudioOutputDevice()
{
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return {};
    }
    return deviceHelper->currentAudioOutputDevice();
}

AVSDK::DevicePair AgoraSDK::getCurrentVideoDevice()
{
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return {};
    }
    return deviceHelper->currentVideoDevice();
}

int AgoraSDK::getAudioInputDevices(QVector<AVSDK::DeviceInfo> &out)
{
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return -1;
    }
    out = deviceHelper->audioInputDevices();
    return 0;
}

int AgoraSDK::getAudioOutputDevices(QVector<AVSDK::DeviceInfo> &out)
{
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return -1;
    }
    out = deviceHelper->audioOutputDevices();
    return 0;
}

int AgoraSDK::getVideoDevices(QVector<AVSDK::DeviceInfo> &out)
{
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return -1;
    }
    out = deviceHelper->videoDevices();
    return 0;
}

int AgoraSDK::testAudioOutput(const QString &filePath)
{
    qInfo() << "<DeviceTest> testAudioOutput";
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return -1;
    }
    return deviceHelper->startAudioOutputTest(filePath);
}

int AgoraSDK::stopTestAudioOutput()
{
    qInfo() << "<DeviceTest> stopTestAudioOutput";
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return -1;
    }
    return deviceHelper->stopAudioOutputTest();
}

int AgoraSDK::testAudioInput(int indicationIntervalMs)
{
    qInfo() << "<DeviceTest> testAudioInput";
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return -1;
    }
    return deviceHelper->startAudioInputTest(indicationIntervalMs);
}

int AgoraSDK::stopTestAudioInput()
{
    qInfo() << "<DeviceTest> stopTestAudioInput";
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return -1;
    }
    return deviceHelper->stopAudioInputTest();
}

int AgoraSDK::testVideo(QWidget *view)
{
    qInfo() << "<DeviceTest> testVideo";
    setupLocalVideo(ownUserId(), view);
    setParameters(kOpusCodec);
    setInt("che.video.videoCaptureType", AppContext2::instance()->agoraCaptureType());
    if (!deviceHelper)
        return -1;
    // No window: the frames reach the view through the frame observer.
    return deviceHelper->startVideoTest(nullptr);
}

int AgoraSDK::stopTestVideo()
{
    qInfo() << "<DeviceTest> stopTestVideo";
    setupLocalVideo(ownUserId(), nullptr);
    if (!deviceHelper)
        return -1;
    return deviceHelper->stopVideoTest();
}

int AgoraSDK::testNetworkSpeed()
{
    qInfo() << "<DeviceTest> testNetworkSpeed.";
    if (rtcEngine == nullptr)
        return -1;
    return rtcEngine->enableLastmileTest();
}

int AgoraSDK::stopTestNetworkSpped()
{
    qInfo() << "<DeviceTest> stopTestNetworkSpped.";
    if (rtcEngine == nullptr)
        return -1;
    return rtcEngine->disableLastmileTest();
}

// --- Vendor callbacks ----------------------------------------------------------------------------
// Texts and records are valid only during a callback: each is copied into Qt values at once.

namespace {

QString textOf(const char *text)
{
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

bool isUnusableDeviceState(int state)
{
    return state == agora::rtc::MEDIA_DEVICE_STATE_DISABLED || state == agora::rtc::MEDIA_DEVICE_STATE_UNPLUGGED;
}

void writeRoomEvent(int id, const QString &name, const QString &room)
{
    EventRecord(id, name).text(QStringLiteral("room"), room).write();
}

} // namespace

void AgoraSDK::onWarning(int warn, const char *msg)
{
    if (msg != nullptr)
        qWarning().noquote() << QStringLiteral("agora onWarning:warn:%1, msg:%2").arg(warn).arg(textOf(msg));
}

void AgoraSDK::onError(int err, const char *msg)
{
    QMetaObject::invokeMethod(this, "slot_onError", Qt::QueuedConnection, Q_ARG(int, err), Q_ARG(QString, textOf(msg)));
}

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
    QMetaObject::invokeMethod(this, "slot_onLeaveChannel", Qt::QueuedConnection, Q_ARG(agora::rtc::RtcStats, stats));
}

void AgoraSDK::onUserJoined(agora::rtc::uid_t uid, int elapsed)
{
    QMetaObject::invokeMethod(
        this, "slot_onUserJoined", Qt::QueuedConnection, Q_ARG(int, int(uid)), Q_ARG(int, elapsed));
}

void AgoraSDK::onUserOffline(agora::rtc::uid_t uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason)
{
    QMetaObject::invokeMethod(this, "slot_onUserLeaved", Qt::QueuedConnection, Q_ARG(int, int(uid)),
        Q_ARG(agora::rtc::USER_OFFLINE_REASON_TYPE, reason));
}

void AgoraSDK::onLastmileQuality(int quality)
{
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
    ActionLog::instance()->actionNormal(QStringLiteral("rtc_api_call_execute"),
        QStringLiteral("{code:%1, apiName:%2, result:%3}").arg(err).arg(apiName, textOf(result)));
    qInfo().noquote() << QStringLiteral("onApiCallExecuted api:%1, error:%2").arg(apiName).arg(err);
}

void AgoraSDK::onRequestChannelKey()
{
    QMetaObject::invokeMethod(this, "slot_onRequestChannelKey", Qt::QueuedConnection);
}

void AgoraSDK::onAudioQuality(agora::rtc::uid_t uid, int quality, unsigned short delay, unsigned short lost)
{
    if (quality >= 3) {
        const QString text
            = QStringLiteral("{uid:%1,quality:%2,delay:%3,lost:%4}").arg(uid).arg(quality).arg(delay).arg(lost);
        ActionLog::instance()->actionNormal(QStringLiteral("rtc_audio_quality"), text);
        qInfo().noquote() << text;
    }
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
    if (stats.passCpuAlarmGate() && record.cpuTotalUsage >= AgoraEngineStats::kCpuAlarmPercent) {
        // The hub exists from start-up; it is never created on a vendor thread.
        if (SignalQueueMgr *hub = Singleton<SignalQueueMgr>::existing())
            hub->signalCpuResourceAlarm(uint(record.cpuTotalUsage));
        else
            qWarning() << "no signal hub for the cpu alarm";
    }
    if (stats.passStatsGate())
        stats.cpuUsageStep(record);
}

void AgoraSDK::onNetworkQuality(agora::rtc::uid_t uid, int txQuality, int rxQuality)
{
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
    if (stats.lowFrameRateLasted(record.sentFrameRate)) {
        SDKEventsBus::instance()->emitDeviceError(1, QString(), PELTO_DEVICE_CAMERA, 10002,
            QStringLiteral("Current sent frame rate value:%1").arg(record.sentFrameRate));
    }
    QMetaObject::invokeMethod(this, "slot_onLocalVideoBitrate", Qt::QueuedConnection, Q_ARG(int, record.sentBitrate));
}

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
    if (speakers == nullptr || speakerNumber == 0)
        return;
    // The vendor's array is read-only and reused: work on a copy.
    QVector<AgoraEngineStats::Speaker> copy;
    copy.reserve(int(qMin<unsigned int>(speakerNumber, 1024)));
    for (unsigned int i = 0; i < speakerNumber; ++i)
        copy.append({speakers[i].uid, speakers[i].volume});
    for (const AgoraEngineStats::Speaker &speaker : copy) {
        QMetaObject::invokeMethod(this, "slot_onUserVolume", Qt::QueuedConnection, Q_ARG(int, int(speaker.uid)),
            Q_ARG(int, int(qMin<unsigned int>(speaker.volume, 0x7fffffffu))));
    }
    QMetaObject::invokeMethod(this, "slot_onTotalVolume", Qt::QueuedConnection, Q_ARG(int, totalVolume));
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

void AgoraSDK::onAudioDeviceStateChanged(const char *deviceId, int deviceType, int deviceState)
{
    const QString id = textOf(deviceId);
    qInfo().noquote() << "deviceId:" << id << ", type:" << deviceType << ", state:" << deviceState;
    QMetaObject::invokeMethod(this, "slot_onDeviceChanged", Qt::QueuedConnection);
    const bool audioDevice
        = deviceType == agora::rtc::AUDIO_PLAYOUT_DEVICE || deviceType == agora::rtc::AUDIO_RECORDING_DEVICE;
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
    QMetaObject::invokeMethod(this, "slot_onVideoDeviceChanged", Qt::QueuedConnection);
    if (deviceType == agora::rtc::VIDEO_CAPTURE_DEVICE && isUnusableDeviceState(deviceState)) {
        QMetaObject::invokeMethod(this, "slot_onDeviceErrorChanged", Qt::QueuedConnection, Q_ARG(QString, id),
            Q_ARG(int, deviceType), Q_ARG(int, deviceState));
    }
}

void AgoraSDK::onLocalVideoStateChanged(
    agora::rtc::LOCAL_MEDIA_STREAM_STATE state, agora::rtc::LOCAL_MEDIA_STREAM_ERROR error)
{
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
    if (released.load())
        return;
    qInfo().noquote() << "AgoraSDK::onJoinChannelSuccess cid:" << cid << ", uid:" << uid;
    stats.setJoined(cid, uid);
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitSelfJoined(kind(), true, cid, uid);
    bus->emitNetworkLost(kind(), false);
    bus->emitNetworkResume();
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_joinchannel_success"), QStringLiteral("{channelId:%1}").arg(cid));
    writeRoomEvent(236, QStringLiteral("agora_rtc_join_success"), cid);
}

void AgoraSDK::slot_onRejoinChannelSuccess(QString cid, int uid, int elapsed)
{
    Q_UNUSED(elapsed)
    if (released.load())
        return;
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_rejoinchannel"), QStringLiteral("{uid:%1,channel:%2}").arg(uid).arg(cid));
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitNetworkLost(kind(), false);
    bus->emitNetworkResume();
    qInfo().noquote() << "slot_onRejoinChannelSuccess cid:" << cid << ", uid:" << uid;
    writeRoomEvent(238, QStringLiteral("agora_rtc_rejoin"), cid);
}

void AgoraSDK::slot_onLeaveChannel(agora::rtc::RtcStats stat)
{
    if (released.load())
        return;
    qInfo() << "onLeaveChannel";
    channelStateValue = 0;
    const QString left = stats.leftChannelId();
    ActionLog::instance()->actionNormal(QStringLiteral("rtc_exitchannel"), QStringLiteral("{channelId:%1}").arg(left));
    stats.cpuUsageStep(stat);
    SDKEventsBus::instance()->emitSelfLeaved(kind());
    writeRoomEvent(239, QStringLiteral("agora_exit"), left);
}

void AgoraSDK::slot_onUserJoined(int uid, int elapsed)
{
    Q_UNUSED(elapsed)
    if (released.load())
        return;
    qInfo() << "onUserJoined" << uid;
    SDKEventsBus::instance()->emitUserJoined(kind(), uid);
    writeRoomEvent(236, QStringLiteral("agora_rtc_join_success"), stats.channelId());
}

void AgoraSDK::slot_onUserLeaved(int uid, agora::rtc::USER_OFFLINE_REASON_TYPE reason)
{
    if (released.load())
        return;
    qInfo().noquote() << "slot_onUserLeaved, uid:" << uid << ", reason:" << int(reason);
    SDKEventsBus::instance()->emitUserLeaved(kind(), uid);
    ActionLog::instance()->actionError(
        QStringLiteral("rtc_member_offline"), QStringLiteral("{uid:%1, code:%2}").arg(uid).arg(int(reason)));
    writeRoomEvent(239, QStringLiteral("agora_exit"), stats.channelId());
}

void AgoraSDK::slot_onConnectionInterrupted()
{
    if (released.load())
        return;
    qWarning() << "Agora rtc Connection Interrupted";
    ActionLog::instance()->actionError(QStringLiteral("rtc_video_connect_interrupted"), QStringLiteral("{}"));
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitNetworkLost(kind(), true);
    bus->emitError(1, 10000, QStringLiteral("sdk connection interrupted"));
}

void AgoraSDK::slot_onConnnectionLost()
{
    if (released.load())
        return;
    qWarning() << "Agora rtc video connect losted.";
    ActionLog::instance()->actionError(QStringLiteral("rtc_video_connect_losted"), QStringLiteral("{}"));
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitConnectionLost(kind());
    bus->emitNetworkLost(kind(), true);
    bus->emitError(1, 10000, QStringLiteral("sdk connection losted"));
}

void AgoraSDK::slot_onDeviceChanged()
{
    if (released.load())
        return;
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return;
    }
    qInfo() << "onDevicesStateChanged";
    deviceHelper->refreshAudioInputDevices();
    deviceHelper->refreshAudioOutputDevices();
    deviceHelper->refreshVideoDevices();
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitAudioInputDevicesChanged(kind(), deviceHelper->audioInputDevices());
    bus->emitAudioOutputDevicesChanged(kind(), deviceHelper->audioOutputDevices());
    bus->emitVideoDevicesChanged(kind(), deviceHelper->videoDevices());
}

void AgoraSDK::slot_onVideoDeviceChanged()
{
    if (released.load())
        return;
    if (!deviceHelper) {
        qCritical() << "deviceMgr is null";
        return;
    }
    qInfo() << "slot_onVideoDeviceChanged";
    deviceHelper->refreshVideoDevices();
    SDKEventsBus::instance()->emitVideoDevicesChanged(kind(), deviceHelper->videoDevices());
}

void AgoraSDK::slot_onVideoFrame() { }

void AgoraSDK::slot_onError(int error, QString detail)
{
    if (released.load())
        return;
    qCritical().noquote()
        << QStringLiteral("Agora sdk error callback, error code:[%1], error Message:[%2]").arg(error).arg(detail);
    SDKEventsBus::instance()->emitError(1, error, QString());
    ActionLog::instance()->actionError(QStringLiteral("rtc_occur_error"), QStringLiteral("{code:%1}").arg(error));
    EventRecord(271, QStringLiteral("agora_rtc_error"))
        .text(QStringLiteral("room"), stats.channelId())
        .number(QStringLiteral("error_code"), error)
        .write();
}

void AgoraSDK::slot_onUserVolume(int uid, int volume)
{
    if (released.load())
        return;
    SDKEventsBus::instance()->emitUserVolume(kind(), uid, volume);
}

void AgoraSDK::slot_onTotalVolume(int volume)
{
    if (released.load())
        return;
    SDKEventsBus::instance()->emitCurrentAudioVolume(kind(), volume);
}

void AgoraSDK::slot_onUserNetworkQuality(int uid, int txQuality, int rxQuality)
{
    if (released.load())
        return;
    SDKEventsBus::instance()->emitNetworkQuality(kind(), uid, txQuality, rxQuality);
}

void AgoraSDK::slot_onUserMuteVideo(int uid, bool mute)
{
    if (released.load())
        return;
    qInfo().noquote() << QStringLiteral("onUserMuteVideo, uid:%1, muted:%2").arg(uid).arg(mute);
    SDKEventsBus::instance()->emitUserMuteVideo(kind(), uid, mute);
}

void AgoraSDK::slot_onUserMuteAudio(int uid, bool mute)
{
    if (released.load())
        return;
    SDKEventsBus::instance()->emitUserMuteAudio(kind(), uid, mute);
}

void AgoraSDK::slot_onRequestChannelKey()
{
    if (released.load())
        return;
    qCritical() << "Request channel key error.";
}

void AgoraSDK::slot_onAudioMixStoped()
{
    if (released.load())
        return;
    qInfo() << "Audio mix stoped";
    SDKEventsBus::instance()->emitBGMPlayFinished();
}

void AgoraSDK::slot_onLocalVideoBitrate(int bitrate)
{
    if (released.load())
        return;
    SDKEventsBus::instance()->emitVideoBitrate(kind(), bitrate);
}

void AgoraSDK::slot_onLastmileQuality(int quality)
{
    if (released.load())
        return;
    qInfo() << "Agora last mile network quality value: " << quality;
    SDKEventsBus::instance()->emitLastmileQuality(quality);
}

void AgoraSDK::slot_onDeviceErrorChanged(QString deviceId, int deviceType, int deviceState)
{
    Q_UNUSED(deviceState)
    if (released.load())
        return;
    int mapped = 0;
    if (deviceType == agora::rtc::AUDIO_PLAYOUT_DEVICE)
        mapped = PELTO_DEVICE_SPEAKER;
    else if (deviceType == agora::rtc::AUDIO_RECORDING_DEVICE)
        mapped = PELTO_DEVICE_MICROPHONE;
    else if (deviceType == agora::rtc::VIDEO_CAPTURE_DEVICE)
        mapped = PELTO_DEVICE_CAMERA;
    SDKEventsBus::instance()->emitDeviceError(1, deviceId, mapped, 10001, QString());
}

void AgoraSDK::timerUpdateAudioQuality()
{
    if (released.load())
        return;
    stats.reportAudioQuality();
}
