/*
 * Drives the shared TRTC cloud object as a media engine: rooms, local and remote media, screen
 * capture, background music, device choice and tests. init obtains that object and attaches the
 * callback receiver and the local frame observer; many operations then use m_engine without a null
 * check, so init must come first and release last. Requests such as joinClass return once the SDK
 * has been asked, and the outcome arrives later in the slots, which update the room state and pass
 * events to SDKEventsBus. Device operations go through a helper that needs a live engine for
 * choices and tests.
 */
#include "rtc/TencentSDK.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/EventRecord.h"
#include "core/GlobalDataMgr.h"
#include "core/JsonText.h"
#include "core/SignalQueueMgr.h"
#include "platform/rtc/trtc/ITRTCCloud.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SdkMemory.h"
#include "rtc/TencentCallback.h"
#include "rtc/TencentDeviceHelper.h"
#include "rtc/TencentFrameObserver.h"
#include "session/GlobalCurrentUser.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <climits>

namespace {

// The application identifier the media service and the IM service share.
uint32_t sdkAppId()
{
    // An id the SDK's field cannot hold is not cut to another one: 0, which the SDK refuses.
    const quint64 id = tencentImAppId();
    // 4294967295 is the largest id that passes; a plain cast would have turned 4294967297 into 1.
    return id <= 0xFFFFFFFFull ? uint32_t(id) : 0;
}

// A room number: decimal digits only, within 32 bits.
bool roomIdOf(const QString &classId, uint32_t *roomId)
{
    // Ten digits are the length of 4294967295, the largest room number, and this bound also keeps
    // the 64-bit conversion below from overflowing. Leading zeros count towards the ten, so
    // "0000000012" gives room 12 while a longer padded form is refused.
    if (classId.isEmpty() || classId.size() > 10)
        return false;
    // Checked by hand because toULongLong would also accept a leading sign or surrounding spaces,
    // letting two different class ids name the same room.
    for (const QChar c : classId) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const qulonglong value = classId.toULongLong();
    // Still needed after the length check: 4294967296 has ten digits too, but would be cut to room
    // 0.
    if (value > 0xFFFFFFFFull)
        return false;
    *roomId = uint32_t(value);
    return true;
}

// Gives the uid as the decimal text the SDK uses for user ids. The SDK takes a bare pointer into
// the array, so the caller keeps the array alive for the whole call.
QByteArray userIdText(int uid)
{
    return QString::number(uid).toLocal8Bit();
}

QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void TencentSDK::registerEngineFactory()
{
    // The factory ignores its argument because it is registered for kKind alone. The object it
    // returns disposes of itself in release through deleteLater.
    AVSDK::SDKGroup::registerEngineFactory(kKind, [](AVSDK::SDKCore) -> ISDKEngine * { return new TencentSDK; });
}

// The observers are made here rather than in init, so views can be registered before the SDK
// object exists.
TencentSDK::TencentSDK()
    : SDKEngineBase(kKind, nullptr)
    , m_localObserver(std::make_unique<TencentFrameObserver>())
    , m_remoteObserver(std::make_unique<TencentFrameObserver>())
{ }

TencentSDK::~TencentSDK()
{
    // The SDK holds raw pointers to the callback receiver and the local observer, so both are
    // detached before they are freed below. After release() m_engine is already null and only the
    // memory is left to free.
    if (m_engine != nullptr)
        releaseEngine();
    m_callback.reset();
    m_deviceMgr.reset();
    m_localObserver.reset();
    m_remoteObserver.reset();
}

TencentDeviceHelper *TencentSDK::devices() const
{
    // The helper outlives the engine object until the destructor, so m_engine and not m_deviceMgr
    // decides whether it may be used.
    return m_engine != nullptr ? m_deviceMgr.get() : nullptr;
}

int TencentSDK::init(const QString &logConfigJson)
{
    // A repeated init succeeds without attaching the callbacks a second time; a changed log
    // configuration is not read in that case.
    if (m_engine != nullptr) {
        qInfo() << "Tencent video Engine is already initied.";
        return 0;
    }
    m_engine = getTRTCShareInstance();

    const QJsonObject config = parseJsonText(logConfigJson.toUtf8()).object();
    // The path in SdkMemory wins over tencentLogDir from the configuration. When both are empty,
    // setLogDirPath is not called and the SDK keeps its own default.
    QString logDir = SdkMemory::instance()->tencentLogPath;
    if (logDir.isEmpty())
        logDir = config.value(QStringLiteral("tencentLogDir")).toString();
    if (!logDir.isEmpty())
        m_engine->setLogDirPath(logDir.toUtf8().constData());

    qInfo().noquote()
        << QStringLiteral("Tencent Native SDK version: %1").arg(QString::fromUtf8(m_engine->getSDKVersion()));

    m_callback = std::make_unique<TencentCallback>(this, m_engine);
    m_engine->addCallback(m_callback.get());

    // The helper keeps the engine pointer it is built with. The first refresh also announces the
    // device lists on the bus, so listeners get them without waiting for a device change.
    if (!m_deviceMgr) {
        m_deviceMgr = std::make_unique<TencentDeviceHelper>(m_engine);
        refreshAllDevices();
    }
    // Asks for I420 in one memory buffer, which is the layout the observer relies on when it
    // splits a frame into contiguous planes.
    m_engine->setLocalVideoRenderCallback(TRTCVideoPixelFormat_I420, TRTCVideoBufferType_Buffer, m_localObserver.get());
    return 0;
}

// Detaches everything from the SDK before destroying the shared object; m_engine must not be null.
// The callback object itself stays allocated until the destructor. Clearing m_engine at the end is
// what makes devices() return null and lets a later release() be recognised.
void TencentSDK::releaseEngine()
{
    // removeCallback returns only when no callback of ours runs any more.
    m_engine->removeCallback(m_callback.get());
    m_engine->setLocalVideoRenderCallback(TRTCVideoPixelFormat_Unknown, TRTCVideoBufferType_Unknown, nullptr);
    destroyTRTCShareInstance();
    m_engine = nullptr;
}

int TencentSDK::release(bool sync)
{
    // A second release ends here with -1, so the engine is not destroyed twice.
    if (m_engine == nullptr)
        return -1;
    // The SDK is shut down at once, while this object lives on until the event loop handles
    // deleteLater. Slots already queued can therefore still run with m_engine null.
    releaseEngine();
    // Nobody calls a released engine again; slots still queued check for the engine.
    Q_UNUSED(sync)
    deleteLater();
    return 0;
}

bool TencentSDK::getSdkVersion(QString &out)
{
    // Without an engine the version is empty and the result is still true, so callers have to look
    // at the text.
    out = m_engine != nullptr ? QString::fromUtf8(m_engine->getSDKVersion()) : QString();
    return true;
}

void TencentSDK::changeLogFile(const QString &path)
{
    qInfo().noquote() << QStringLiteral("To change log file: ") + path;
    if (m_engine != nullptr)
        m_engine->setLogDirPath(path.toUtf8().constData());
}

int TencentSDK::uploadLog(const QString &unused)
{
    Q_UNUSED(unused)
    qInfo() << "uploadLog not impl";
    return -1;
}

// Only the frame rate is taken from the profile, raised to at least kMinFps: 10 becomes 15, while
// 24 stays 24. Resolution and bitrate are fixed at 320x240 and kBitrateKbps; the requested values
// are just logged.
int TencentSDK::setVideoProfile(const AVSDK::VideoProfile &profile)
{
    qInfo().noquote() << QStringLiteral("Set tencent sdk video profile, width:%1, height:%2, fps:%3, bitrate:%4")
                             .arg(profile.width)
                             .arg(profile.height)
                             .arg(profile.fps)
                             .arg(profile.bitrate);
    TRTCVideoEncParam params;
    params.videoResolution = TRTCVideoResolution_320_240;
    params.resMode = TRTCVideoResolutionModeLandscape;
    params.videoFps = uint32_t(qMax(profile.fps, kMinFps));
    params.videoBitrate = kBitrateKbps;
    params.minVideoBitrate = 0;
    params.enableAdjustRes = false;
    m_engine->setVideoEncoderParam(params);
    return 0;
}

// Checks the class id, prepares the local side and asks the SDK to enter the room. A 0 means the
// request was made, not that the room was entered; the SDK's answer comes through
// slot_onJoinChannelSuccess. Bad ids return -1 before the SDK is called.
int TencentSDK::joinClass(const QString &classId, int uid, QWidget *localView, const QString &key)
{
    qInfo().noquote() << QStringLiteral("Join class cid: %1, uid: %2, sdkID: %3").arg(classId).arg(uid).arg(sdkAppId());
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_joinchannel"), QStringLiteral("{channelId:%1}").arg(classId));
    // Recorded before the id checks, so hasLocalView() reflects this call even when the join is
    // then refused.
    m_localView = localView;
    m_hasLocalView.store(localView != nullptr);
    if (classId.isEmpty()) {
        qCritical() << "Channel id is empty.";
        return -1;
    }
    // Another id would enter a room shared with unrelated classes.
    uint32_t roomId = 0;
    if (!roomIdOf(classId, &roomId)) {
        qCritical().noquote() << QStringLiteral("Channel id is not a room number: %1").arg(classId);
        return -1;
    }
    m_noLocalView = localView == nullptr;
    if (localView != nullptr) {
        if (setupLocalVideo(uid, localView) != 0) {
            qCritical() << "setupLocalVideo failed";
            return -1;
        }
    } else {
        // A silent join (the supervision window joins this way).
        enableLocalAudio(false);
        enableLocalVideo(false);
    }
    // Kept before enterRoom because the join, leave and error slots take the room and uid they
    // report from these members.
    m_channelId = classId;
    m_uid = uid;

    // TRTCParams holds bare pointers, so both arrays are named locals that live until enterRoom
    // has returned.
    const QByteArray userId = userIdText(uid);
    const QByteArray userSig = key.toLocal8Bit();
    TRTCParams params;
    params.sdkAppId = sdkAppId();
    params.userId = userId.constData();
    params.userSig = userSig.constData();
    params.roomId = roomId;
    params.role = TRTCRoleAnchor;
    m_engine->enterRoom(params, TRTCAppSceneVideoCall);

    qInfo() << "Join class finished.";
    // Set as soon as the request is made, so isJoined() is true before the SDK confirms the entry.
    m_joinState = 2;
    m_localVideoEnabled = true;
    m_localAudioEnabled = true;
    return 0;
}

int TencentSDK::leaveClass()
{
    qInfo() << "Leave class.";
    // isJoined() turns false right here, even without an engine. The class id and uid stay until
    // slot_onLeaveChannel, which still needs them for its reports.
    m_joinState = 3;
    if (m_engine == nullptr) {
        qCritical() << "mEngine is null with leave class function.";
        return -1;
    }
    // Local capture and volume reports are stopped before leaving the room.
    m_engine->stopLocalPreview();
    m_engine->enableAudioVolumeEvaluation(0);
    m_engine->stopLocalAudio();
    m_engine->exitRoom();
    return 0;
}

bool TencentSDK::isJoined()
{
    // joinClass sets 2, leaveClass sets 3 and slot_onLeaveChannel sets 0, so this holds from the
    // join request until the leave request.
    return m_joinState == 1 || m_joinState == 2;
}

// Only stores where frames of uid are shown; a null view removes the entry. Receiving the stream
// is switched separately by enableRemoteVideo.
int TencentSDK::setupRemoteVideo(int uid, QWidget *view)
{
    qInfo().noquote() << QStringLiteral("Set remote video view, uid:%1, view:0x%2").arg(uid).arg(quintptr(view), 0, 16);
    m_remoteObserver->setView(uid, view);
    return 0;
}

int TencentSDK::setupLocalVideo(int uid, QWidget *view)
{
    qInfo().noquote() << QStringLiteral("Set local video view, uid:%1, view:0x%2").arg(uid).arg(quintptr(view), 0, 16);
    m_localObserver->setView(uid, view);
    return 0;
}

int TencentSDK::enableLocalVideo(bool enable)
{
    qInfo().noquote() << QStringLiteral("Enable local video: ") + flagText(enable);
    // The SDK's call has the opposite sense: enabling means mute false.
    m_engine->muteLocalVideo(!enable);
    // Frames come through the render callback, so the preview has no window.
    if (enable)
        m_engine->startLocalPreview(nullptr);
    else
        m_engine->stopLocalPreview();
    m_localVideoEnabled = enable;
    return 0;
}

int TencentSDK::enableLocalAudio(bool enable)
{
    qInfo().noquote() << QStringLiteral("Enable local audio: ") + flagText(enable);
    if (enable)
        m_engine->startLocalAudio();
    else
        m_engine->stopLocalAudio();
    // isLocalAudioEnabled() answers from this flag; the SDK is not asked.
    m_localAudioEnabled = enable;
    return 0;
}

int TencentSDK::enableRemoteVideo(int uid, bool enable)
{
    qInfo().noquote() << QStringLiteral("Enable remote video uid: %1, enable: %2").arg(uid).arg(flagText(enable));
    const QByteArray userId = userIdText(uid);
    // No window is handed over here either, as pictures are shown in the views held by the frame
    // observers.
    if (enable)
        m_engine->startRemoteView(userId.constData(), nullptr);
    else
        m_engine->stopRemoteView(userId.constData());
    return 0;
}

int TencentSDK::enableRemoteAudio(int uid, bool enable)
{
    qInfo().noquote() << QStringLiteral("Enable remote audio uid: %1, enable: %2").arg(uid).arg(flagText(enable));
    // The temporary array lives until the end of this statement, which covers the call.
    m_engine->muteRemoteAudio(userIdText(uid).constData(), !enable);
    return 0;
}

int TencentSDK::disableAgoraMicphoneAgc()
{
    qInfo() << "TencentSDK <disableAgoraMicphoneAgc> Do nothing.";
    return 0;
}

int TencentSDK::startScreenCapture(QWidget *window, const QRect &area)
{
    Q_UNUSED(area)
    qInfo().noquote() << QStringLiteral("startScreenCapture windowId: %1").arg(quintptr(window), 0, 16);
    // winId() gives the native handle the SDK needs, and Qt creates one if the widget has none
    // yet. A null window is passed on as a null handle and announced with an invalid QSize.
    m_engine->startScreenCapture(window != nullptr ? reinterpret_cast<TXView>(window->winId()) : nullptr);
    SDKEventsBus::instance()->emitStartScreenCapture(kKind, window != nullptr ? window->size() : QSize());
    return 0;
}

int TencentSDK::stopScreenCapture()
{
    qInfo() << "Stop screen capture.";
    m_engine->stopScreenCapture();
    SDKEventsBus::instance()->emitStopScreenCapture(kKind);
    return 0;
}

int TencentSDK::startAudioMixing(const QString &filePath, bool loopback)
{
    Q_UNUSED(loopback)
    m_mixingFile = filePath;
    // The path is remembered above for two later uses: stopAudioMixing compares against it and
    // getAudioMixingDuration asks the SDK about it.
    m_engine->playBGM(filePath.toUtf8().constData());
    m_audioMixing = true;
    return 0;
}

int TencentSDK::stopAudioMixing(const QString &filePath)
{
    // The paths are compared as plain text, so the same file written with other separators or
    // letter case counts as different: the music plays on and the result is -1.
    if (filePath == m_mixingFile)
        return stopAllAudioMixing();
    qCritical().noquote()
        << QStringLiteral("Stop different audio file, file1: %1, file2: %2").arg(m_mixingFile, filePath);
    return -1;
}

// Stops the music whatever file is playing and rewinds it. m_mixingFile is kept, so its duration
// can still be asked for afterwards.
int TencentSDK::stopAllAudioMixing()
{
    m_engine->stopBGM();
    m_engine->setBGMPosition(0);
    m_audioMixing = false;
    return 0;
}

int TencentSDK::pauseAudioMixing()
{
    // m_audioMixing is left as it is, so isAudioMixing() stays true for paused music.
    m_engine->pauseBGM();
    return 0;
}

int TencentSDK::resumeAudioMixing()
{
    m_engine->resumeBGM();
    return 0;
}

int TencentSDK::getAudioMixingDuration()
{
    // Looked up by file path rather than from the running playback, so it does not depend on the
    // music still playing.
    return int(m_engine->getBGMDuration(m_mixingFile.toUtf8().constData()));
}

// Shared path of the three device setters, which differ only in the helper method passed as
// choose. A missing helper and a refused device both give -1, but only the missing helper is
// logged here.
int TencentSDK::chooseDevice(const char *call, ChooseDevice choose, const QString &id, const QString &name)
{
    TencentDeviceHelper *helper = devices();
    if (helper == nullptr) {
        qCritical("<%s> deviceMgr is NULL.", call);
        return -1;
    }
    return (helper->*choose)(id, name) ? 0 : -1;
}

int TencentSDK::setAudioInputDevice(const QString &id, const QString &name)
{
    return chooseDevice("setAudioInputDevice", &TencentDeviceHelper::setMicDevice, id, name);
}

int TencentSDK::setAudioOutputDevice(const QString &id, const QString &name)
{
    return chooseDevice("setAudioOutputDevice", &TencentDeviceHelper::setSpeakerDevice, id, name);
}

int TencentSDK::setVideoDevice(const QString &id, const QString &name)
{
    return chooseDevice("setVideoDevice", &TencentDeviceHelper::setCameraDevice, id, name);
}

AVSDK::DevicePair TencentSDK::getCurrentAudioInputDevice()
{
    // Reads the pair stored in the helper without an SDK call, so the helper is enough and no live
    // engine is needed. Before the first init the pair is a default one.
    return m_deviceMgr ? m_deviceMgr->currentMicDevice() : AVSDK::DevicePair();
}

AVSDK::DevicePair TencentSDK::getCurrentAudioOutputDevice()
{
    return m_deviceMgr ? m_deviceMgr->currentSpeakerDevice() : AVSDK::DevicePair();
}

AVSDK::DevicePair TencentSDK::getCurrentVideoDevice()
{
    return m_deviceMgr ? m_deviceMgr->currentCameraDevice() : AVSDK::DevicePair();
}

int TencentSDK::getAudioInputDevices(QVector<AVSDK::DeviceInfo> &out)
{
    // On -1 the caller's list is left untouched; on 0 it is replaced by the helper's stored list,
    // which the refresh calls keep up to date.
    if (!m_deviceMgr)
        return -1;
    out = m_deviceMgr->micDevices();
    return 0;
}

int TencentSDK::getAudioOutputDevices(QVector<AVSDK::DeviceInfo> &out)
{
    if (!m_deviceMgr)
        return -1;
    out = m_deviceMgr->speakerDevices();
    return 0;
}

int TencentSDK::getVideoDevices(QVector<AVSDK::DeviceInfo> &out)
{
    if (!m_deviceMgr)
        return -1;
    out = m_deviceMgr->cameraDevices();
    return 0;
}

int TencentSDK::testAudioOutput(const QString &filePath)
{
    qInfo() << "<DeviceTest> testAudioOutput";
    TencentDeviceHelper *helper = devices();
    // Goes through devices(), unlike the list getters, because a test has to reach the live SDK.
    return helper != nullptr ? helper->startSpeakerTest(filePath) : -1;
}

int TencentSDK::stopTestAudioOutput()
{
    qInfo() << "<DeviceTest> stopTestAudioOutput";
    TencentDeviceHelper *helper = devices();
    return helper != nullptr ? helper->stopSpeakerTest() : -1;
}

int TencentSDK::testAudioInput(int indicationIntervalMs)
{
    qInfo() << "<DeviceTest> testAudioInput";
    TencentDeviceHelper *helper = devices();
    return helper != nullptr ? helper->startMicTest(indicationIntervalMs) : -1;
}

int TencentSDK::stopTestAudioInput()
{
    qInfo() << "<DeviceTest> stopTestAudioInput";
    TencentDeviceHelper *helper = devices();
    return helper != nullptr ? helper->stopMicTest() : -1;
}

int TencentSDK::testVideo(QWidget *view)
{
    qInfo() << "<DeviceTest> testVideo";
    // The view is registered before the preview starts, so the first frame already finds it.
    // stopTestVideo goes the other way round, ending the preview before removing the view.
    setupLocalVideo(ownUserId(), view);
    m_engine->startLocalPreview(nullptr);
    return 0;
}

int TencentSDK::stopTestVideo()
{
    qInfo() << "<DeviceTest> stopTestVideo";
    m_engine->stopLocalPreview();
    setupLocalVideo(ownUserId(), nullptr);
    return 0;
}

int TencentSDK::testNetworkSpeed()
{
    qInfo() << "<DeviceTest> testNetworkSpeed";
    // Each test reports its own best result, not one of an earlier test.
    m_bestSpeedQuality = 0;
    const QString signature = GlobalDataMgr::instance()->sdkParam();
    if (signature.isEmpty()) {
        qCritical() << "Current signal key is null.";
        // Reports the failure the way a finished test does: quality -1 with 1 of 1 steps done
        // makes the slot emit -1 at once. The return value stays 0 because callers learn the
        // result from that event.
        slot_onSpeedTest(-1, 1, 1);
        return 0;
    }
    // Named locals again, since startSpeedTest receives pointers into them.
    const QByteArray userId = QString::number(ownUserId()).toLocal8Bit();
    const QByteArray userSig = signature.toLocal8Bit();
    m_engine->startSpeedTest(sdkAppId(), userId.constData(), userSig.constData());
    return 0;
}

int TencentSDK::stopTestNetworkSpped()
{
    qInfo() << "<DeviceTest> stopTestNetworkSpped";
    m_engine->stopSpeedTest();
    return 0;
}

// --- Slots queued from the callback receiver; they run on the GUI thread ---------------------

void TencentSDK::refreshAllDevices()
{
    qInfo() << "onDevicesStateChanged";
    // m_deviceMgr must exist: init calls this right after creating it, and slot_onDeviceChanged
    // checks devices() first.
    m_deviceMgr->refreshMicDevices();
    m_deviceMgr->refreshSpeakerDevices();
    m_deviceMgr->refreshCameraDevices();
    // Events go out after all three lists are refreshed, so a listener that reads another list
    // while handling one gets the new state. They are sent even if a refresh returned -1.
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitAudioInputDevicesChanged(kKind, m_deviceMgr->micDevices());
    bus->emitAudioOutputDevicesChanged(kKind, m_deviceMgr->speakerDevices());
    bus->emitVideoDevicesChanged(kKind, m_deviceMgr->cameraDevices());
}

void TencentSDK::slot_onJoinChannelSuccess(int result)
{
    Q_UNUSED(result)
    qInfo().noquote() << QStringLiteral("TencentSDK::onJoinChannelSuccess cid:%1, uid:%2").arg(m_channelId).arg(m_uid);
    // Room and uid come from what joinClass stored, as the callback does not carry them.
    reportSelfJoined(m_channelId, m_uid, QStringLiteral("tencent_rtc_join_success"));
}

void TencentSDK::slot_onRejoinChannelSuccess()
{
    qInfo().noquote() << QStringLiteral("slot_onRejoinChannelSuccess cid:%1, uid:%2").arg(m_channelId).arg(m_uid);
    // Counterpart of slot_onConnectionInterrupted, which announced the network as lost.
    reportNetworkBack();
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_rejoinchannel"), QStringLiteral("{uid:%1,channel:%2}").arg(m_uid).arg(m_channelId));
    EventRecord(238, QStringLiteral("tencent_rtc_rejoin")).text(QStringLiteral("room"), m_channelId).write();
}

void TencentSDK::slot_onLeaveChannel(int reason)
{
    m_joinState = 0;
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtc_exitchannel"), QStringLiteral("{channelId:%1}").arg(m_channelId));
    qInfo().noquote() << QStringLiteral("onLeaveChannel reason: %1").arg(reason);
    SDKEventsBus::instance()->emitSelfLeaved(kKind);
    EventRecord(239, QStringLiteral("tencent_exit")).text(QStringLiteral("room"), m_channelId).write();
    // Cleared last: the log entry and event record above need the class id, and listeners of the
    // leave event can still read channelId() and userId().
    m_channelId.clear();
    m_uid = 0;
}

void TencentSDK::slot_onUserJoined(int uid, int elapsed)
{
    Q_UNUSED(elapsed)
    qInfo().noquote() << QStringLiteral("onUserJoined: %1").arg(uid);
    reportUserJoined(uid, QStringLiteral("tencent_rtc_join_success"), m_channelId);
}

void TencentSDK::slot_onUserLeaved(int uid, int reason)
{
    qInfo().noquote() << QStringLiteral("slot_onUserLeaved, uid:%1, reason:%2").arg(uid).arg(reason);
    reportUserLeft(uid, reason, QStringLiteral("tencent_exit"), m_channelId);
}

void TencentSDK::slot_onConnectionInterrupted()
{
    qCritical() << "ConnectionInterrupted";
    ActionLog::instance()->actionError(QStringLiteral("rtc_video_connect_interrupted"), QStringLiteral("{}"));
    // An interruption is announced as a lost network and may be followed by a rejoin; a final loss
    // takes the separate path in slot_onConnnectionLost.
    SDKEventsBus::instance()->emitNetworkLost(kKind, true);
}

void TencentSDK::slot_onConnnectionLost()
{
    qInfo() << "Tencent trtc video connect losted.";
    ActionLog::instance()->actionError(QStringLiteral("trtc_video_connect_losted"), QStringLiteral("{}"));
    reportConnectionLost(kKind, QStringLiteral("sdk connection lost"));
}

void TencentSDK::slot_onDeviceChanged()
{
    // Queued before a release: the lists would be read from a destroyed SDK.
    if (devices() == nullptr)
        return;
    refreshAllDevices();
}

void TencentSDK::slot_onVideoDeviceChanged()
{
    // The same check as in slot_onDeviceChanged, as this slot can also run after a release.
    if (devices() == nullptr)
        return;
    qInfo() << "onVideoDeviceChanged";
    // Only the cameras are read again; the microphone and speaker lists keep their last state.
    m_deviceMgr->refreshCameraDevices();
    SDKEventsBus::instance()->emitVideoDevicesChanged(kKind, m_deviceMgr->cameraDevices());
}

void TencentSDK::slot_onDeviceErrorChanged(QString deviceId, int deviceType, int deviceState)
{
    Q_UNUSED(deviceState)
    SDKEventsBus::instance()->emitDeviceError(
        kKind, deviceId, TencentCallback::deviceTypeOf(deviceType), kDeviceRemovedError, QString());
}

void TencentSDK::slot_onError(int error, QString detail)
{
    qCritical().noquote()
        << QStringLiteral("Tencent sdk error callback, error code:[%1], error Message:[%2]").arg(error).arg(detail);
    SDKEventsBus *bus = SDKEventsBus::instance();
    // A busy camera raises two events, this specific one first and then the general error with the
    // same code. The SDK's detail text goes to the log, while the error event carries an empty
    // string.
    if (error == kCameraBusyError)
        bus->emitCameraUsedBusy();
    bus->emitError(kKind, error, QString());
    ActionLog::instance()->actionError(QStringLiteral("rtc_occur_error"), QStringLiteral("{code:%1}").arg(error));
    EventRecord(271, QStringLiteral("tencent_rtc_error"))
        .text(QStringLiteral("room"), m_channelId)
        .number(QStringLiteral("error_code"), error)
        .write();
}

void TencentSDK::slot_onUserMuteAudio(int uid, bool mute)
{
    qInfo().noquote() << QStringLiteral("onUserMuteAudio, uid:%1, muted:%2").arg(uid).arg(mute);
}

void TencentSDK::slot_onRequestChannelKey()
{
    SDKEventsBus::instance()->emitRequestChannelKey(kKind);
}

void TencentSDK::slot_onAudioMixStoped()
{
    // The mixing flag stays: only the stop operations clear it.
    qInfo() << "Audio mixing stopped.";
    SDKEventsBus::instance()->emitBGMPlayFinished();
}

void TencentSDK::slot_onLocalVideoBitrate(uint sentBitrate)
{
    // Clamped before the cast: 3000000000 becomes 2147483647 instead of a negative number.
    SDKEventsBus::instance()->emitVideoBitrate(kKind, int(qMin<uint>(sentBitrate, INT_MAX)));
}

void TencentSDK::slot_onTrtcStats(uint systemCpu)
{
    // The limit is inclusive, so 90 raises the alarm and 89 does not. No earlier alarm is
    // remembered, so every report at or above it raises another one.
    if (systemCpu >= kCpuAlarmPercent)
        SignalQueueMgr::instance()->signalCpuResourceAlarm(systemCpu);
}

void TencentSDK::slot_onSpeedTest(int quality, quint32 finishedCount, quint32 totalCount)
{
    qInfo().noquote() << QStringLiteral("Tencent last mile network test, totalCount:%1, finishedCount:%2, quality:%3.")
                             .arg(totalCount)
                             .arg(finishedCount)
                             .arg(quality);
    // Lower values are better and 0 means no result yet. Qualities 3, 2 and 4 in a test of three
    // steps leave 3, 2 and 2, so 2 is emitted after the last step.
    if (m_bestSpeedQuality == 0 || quality < m_bestSpeedQuality)
        m_bestSpeedQuality = quality;
    // Partial results are only logged and collected; listeners get the best value once the
    // finished count reaches the total.
    if (finishedCount >= totalCount)
        SDKEventsBus::instance()->emitLastmileQuality(m_bestSpeedQuality);
}
