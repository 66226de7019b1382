/*
 * Turns what the audio and video engine reports during a class into changes of the members' tiles,
 * the session's member rows, log entries and signals for the window. connectEngine wires the
 * session's engine signals to these handlers, while joinChannel, selfJoined, userJoined and
 * userLeaved follow the channel itself. Volume and bitrate feed two detectors whose findings come
 * back as device check reports. Poor reception starts a ping probe on a thread of its own, and
 * tracking requests that failed are kept by address and repeated when the network resumes. Member
 * rows are updated before tiles are redrawn, because the tiles read them.
 */
#include "classroom/ClassEngineEvents.h"

#include "classroom/ClassLogReports.h"
#include "classroom/ClassSession.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "core/ActionLog.h"
#include "core/EventRecord.h"
#include "device/NetworkSpeedTestThread.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "protocol/ProtocolUserVideoMuted.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"
#include "session/MouthTimeUploader.h"
#include "session/Supervision.h"
#include "session/TeacherUid.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/ToastWidget.h"
#include "widgets/TranslatedText.h"

#include <QMessageBox>
#include <QThread>
#include <QtDebug>

namespace {

// Tracking requests answered with an empty body, which the log service gives on success.
constexpr int kEmptyAnswerCode = 5000;
constexpr int kPingCount = 1;

} // namespace

// Connects only the two detectors, which are members and live as long as this object. The engine's
// signals are connected separately by connectEngine.
ClassEngineEvents::ClassEngineEvents(ClassSession &session, const Widgets &widgets, RecordedView recordedView)
    : m_session(session)
    , m_widgets(widgets)
    , m_recordedView(std::move(recordedView))
{
    connect(&m_noSound, &MicNoSoundDetector::signal_detectNoSound, this, &ClassEngineEvents::slot_detectNoSound);
    connect(&m_noSound, &MicNoSoundDetector::signal_hearSoundAgain, this, &ClassEngineEvents::slot_hearSoundAgain);
    connect(&m_noFrame, &CameraNoFrame::signal_detectNoBitrate, this, &ClassEngineEvents::slot_detectNoBitRate);
    connect(&m_noFrame, &CameraNoFrame::signal_detectHaveBitrate, this, &ClassEngineEvents::slot_haveBitRateAgain);
}

// Puts a tracking request under watch: if it fails, its address is kept for networkResume. The
// slot learns the address from the signal's sender, so it has to be reached through this
// connection and not by a direct call.
void ClassEngineEvents::keepIfFailed(EntityNetworkReplyHolder *reply)
{
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &ClassEngineEvents::slot_onFailure_saveQualityLogEvents);
}

// A probe still running ends on its own; its thread deletes itself, and its report no longer reaches the window.
ClassEngineEvents::~ClassEngineEvents() = default;

// Null when there is no tile list or the list has no tile for the member; the handlers test for it
// and leave the tile work out.
WidgetVideoItem *ClassEngineEvents::tileOf(const QString &uid) const
{
    return m_widgets.tiles != nullptr ? m_widgets.tiles->getItemByUid(uid) : nullptr;
}

// Maps an engine's error code to a device type: 1 speaker, 2 microphone, 3 camera, 0 when no list
// has the code. The lists are tried in the order microphone, speaker, camera, and the first match
// counts.
int ClassEngineEvents::deviceTypeOfError(int errCode)
{
    if (tencentMicrophoneErrors.contains(errCode) || agoraAudioDeviceErrors.contains(errCode))
        return 2;
    if (tencentSpeakerErrors.contains(errCode))
        return 1;
    if (tencentCameraErrors.contains(errCode) || agoraVideoDeviceErrors.contains(errCode))
        return 3;
    return 0;
}

// Subscribes to the session's engine signals. To be called once: these are plain connections, so a
// second call would run each handler twice per signal.
void ClassEngineEvents::connectEngine()
{
    ClassSession *session = &m_session;
    connect(session, &ClassSession::engineUserVideoMuted, this, &ClassEngineEvents::userMuteVideo);
    connect(session, &ClassSession::engineError, this,
        [this](AVSDK::SDKCore sdkType, int errCode, const QString &detail) { sdkError(sdkType, errCode, detail); });
    connect(session, &ClassSession::engineDeviceError, this,
        [this](AVSDK::SDKCore sdkType, const QString &deviceId, int deviceType, int errCode, const QString &detail) {
            sdkDeviceError(sdkType, deviceId, deviceType, errCode, detail);
        });
    connect(session, &ClassSession::engineNetworkResumed, this, &ClassEngineEvents::networkResume);
    connect(session, &ClassSession::cameraBusy, this, &ClassEngineEvents::cameraUsedError);
    connect(session, &ClassSession::userVolume, this, &ClassEngineEvents::slot_currentAudioVolume);
    connect(session, &ClassSession::videoBitrate, this, &ClassEngineEvents::slot_currentVideoBitrate);
    connect(session, &ClassSession::networkQuality, this, &ClassEngineEvents::slot_currentNetworkQuality);
    // Another member's camera as that member tells the class; a notice of another class is no news here.
    connect(session, &ClassSession::videoMutedReceived, this,
        [this](const ImMsgInfo &info, const ProtocolUserVideoMuted &muted) {
            if (muted.class_id == m_session.classId())
                userMuteVideo(info.uid, muted.mute != 0);
        });
}

// The own join has succeeded. The row is marked first, then the tile is redrawn from it, then the
// teacher's id is set, and ownChannelJoined goes out last so its receivers find all of that done.
// Without a roster nothing happens.
void ClassEngineEvents::selfJoined(const QString &uid)
{
    if (m_session.roster() == nullptr)
        return;
    // A supervising member is in the channel without sending sound; joinChannel turns the local
    // audio off for the same role.
    if (isSupervision()) {
        m_session.setLocalAudio(false);
        qInfo() << "<ClassWidget::slot_videoChannelJoinedSuccess>: enable loacal audio is false";
    }
    // The member row is joined (the roster's flag follows it) before the tile below reads its joined look
    // (the session's relay of the same join came first in the window; this holds for a caller without it too).
    m_session.setOwnInChannel(uid, true);
    if (WidgetVideoItem *item = tileOf(uid)) {
        item->setAlertMsg(QString());
        item->updateTools(false);
    }
    // The engine's quality records tell the teacher from the students by this value.
    setTeacherUidText(m_session.roster()->getTeacher().uid);
    emit ownChannelJoined();
}

// Another member has come into the channel: marks the row, attaches the remote video to a view,
// redraws the tile and tells the session or the window, depending on whether it is the teacher.
void ClassEngineEvents::userJoined(const QString &uid)
{
    qInfo("videoTxt start slot_onChannelUserJoined, uid:%s", qUtf8Printable(uid));
    // A member shown again by its presence's catch-up has no engine join of its own: the member row learns
    // it here, before the tile below reads its joined look.
    m_session.showMemberInChannel(uid, true);
    if (WidgetVideoItem *item = tileOf(uid)) {
        qInfo() << "videoTxt pItem not NULL";
        item->muteVideo(false);
        // The recorded view, when there is one for this member, takes the video in place of the
        // tile's own view. The callback itself may be empty, and calling an empty std::function
        // would throw.
        QWidget *recorded = m_recordedView ? m_recordedView(uid) : nullptr;
        QWidget *ownView = item->getVideoWidget();
        QWidget *view = recorded != nullptr ? recorded : ownView;
        m_session.engine()->setupRemoteVideo(uid.toInt(), view);
        // The video is drawn elsewhere, so the tile goes back to its muted look after the unmute
        // above.
        if (view != ownView)
            item->muteVideo(true);
        item->setAlertMsg(QString());
        // A column attached before the catch-up came may have covered the row's joined look with its notice.
        item->redrawJoined();
        item->updateTools(false);
    }
    // The roster is needed only to tell the teacher from the students; the tile above has been
    // served without it.
    if (m_session.roster() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    const QString teacherUid = m_session.roster()->getTeacher().uid;
    setTeacherUid(teacherUid.toUInt());
    // The teacher's arrival goes to the session, a student's goes out as a signal; one join causes
    // exactly one of the two.
    if (uid == teacherUid)
        m_session.teacherJoinedChannel();
    else
        emit studentJoinedChannel(uid);
    qInfo("videoTxt end slot_onChannelUserJoined, uid:%s", qUtf8Printable(uid));
}

// Undoes userJoined: the row first, then the tile's notice, signal display, video and tools. The
// part after the tile needs the roster, so without one neither memberLeftChannel nor the exit
// record is produced.
void ClassEngineEvents::userLeaved(const QString &uid)
{
    qDebug().noquote() << QStringLiteral("slot_onChannelUserLeaved, uid:%1").arg(uid);
    // The member row is gone before the tile below reads its joined look (the session's relay of the
    // engine's or the presence's leave came first in the window).
    m_session.showMemberInChannel(uid, false);
    if (WidgetVideoItem *item = tileOf(uid)) {
        item->setAlertMsg(item->getUserInfo().name + translated("alreadyleftclassroom"));
        item->setSignalVisible(false);
        // A null view detaches the member's video from the widget it was drawn in.
        m_session.engine()->setupRemoteVideo(uid.toInt(), nullptr);
        emit selectionCancelRequested();
        // The cast gives null for a tile that is no student tile, which then has no zoom button to
        // reset.
        if (auto *student = qobject_cast<WidgetVideoItemS *>(item))
            student->setZoomChecked(false);
        item->updateTools(false);
        item->muteVideo(true);
        emit audioFlagsUnmuteRequested(false);
    }
    if (m_session.roster() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // The session hears of the teacher's leaving before the enlarged picture is asked to shrink.
    // memberLeftChannel below follows for the teacher as well as for students.
    if (uid == m_session.roster()->getTeacher().uid) {
        m_session.teacherLeftChannel();
        if (m_session.teacherVideoEnlarged())
            emit teacherZoomOutRequested();
    }
    emit memberLeftChannel(uid);
    EventRecord(234, QStringLiteral("user_exit_room")).text(QStringLiteral("room"), m_session.classId()).write();
}

// Serves two sources, the engine's own signal and the notice another member sends to the class.
// Opening the camera clears the tile's notice; closing it sets one, worded differently for the
// teacher and for a student. A member without a tile is ignored.
void ClassEngineEvents::userMuteVideo(const QString &uid, bool mute)
{
    WidgetVideoItem *item = tileOf(uid);
    if (item == nullptr)
        return;
    item->muteVideo(mute);
    if (!mute) {
        item->setAlertMsg(QString());
        return;
    }
    const bool teacher = item->getUserInfo().type == UserList::kTeacherType;
    item->setAlertMsg(teacher ? translated("cameraNotOpen") : translated("videoIsClosed"));
}

// Updates the tile of whoever is speaking; only the own volume also goes to the no-sound detector
// and the mouth time uploader.
void ClassEngineEvents::slot_currentAudioVolume(const QString &uid, int volume)
{
    if (uid == GlobalCurrentUser::uid()) {
        // Negative levels are raised to 0 before the cast: -1 as an unsigned value would be
        // 4294967295 and pass for a very loud microphone.
        m_noSound.detectVolume(uint(qMax(volume, 0)), m_session.roster());
        MouthTimeUploader::instance()->setLevel(volume);
    }
    if (WidgetVideoItem *item = tileOf(uid))
        item->setVolume(volume);
}

// Only feeds the detector; its verdict comes back through slot_detectNoBitRate or
// slot_haveBitRateAgain.
void ClassEngineEvents::slot_currentVideoBitrate(int bitrate)
{
    m_noFrame.detectBitrate(bitrate);
}

// The detectors' four slots differ only in what they pass on: false for a fault and true for a
// recovery, with 2 for the microphone and 3 for the camera, the same numbers deviceTypeOfError
// uses.
void ClassEngineEvents::slot_detectNoSound()
{
    qWarning() << "MicNoSoundDetector slot_detectNoSound";
    sendDeviceDetectResult(false, 2);
}

void ClassEngineEvents::slot_hearSoundAgain()
{
    qWarning() << "MicNoSoundDetector slot_hearSoundAgain";
    sendDeviceDetectResult(true, 2);
}

void ClassEngineEvents::slot_detectNoBitRate()
{
    qWarning() << "CameraNoFrameDetector slot_detectNoBitRate";
    sendDeviceDetectResult(false, 3);
}

void ClassEngineEvents::slot_haveBitRateAgain()
{
    qWarning() << "CameraNoFrameDetector slot_haveBitRateAgain";
    sendDeviceDetectResult(true, 3);
}

// Records a check in the log and the action log, then sends it to the class through the session.
// The records come first, so they exist even when sending fails.
void ClassEngineEvents::sendDeviceDetectResult(bool result, int deviceType)
{
    qInfo().noquote()
        << QStringLiteral("sendAutoDetectMsgToServer result: %1, deviceType: %2").arg(int(result)).arg(deviceType);
    // For class 55 with a silent microphone the text is {classid:55,devicetype:2,result:0}.
    ActionLog::instance()->actionNormal(QStringLiteral("device_auto_check"),
        QStringLiteral("{classid:%1,devicetype:%2,result:%3}")
            .arg(m_session.classId())
            .arg(deviceType)
            .arg(int(result)));
    // A negative token means the report was not sent; that is logged and not tried again.
    const int token = m_session.reportDeviceCheck(result, deviceType);
    if (token < 0)
        qCritical() << "DeviceDetet failure! token:" << token;
}

// Passes a general engine error on with the device type worked out from its code, since this
// signal brings none. Any kind other than Agora is labelled tencent.
void ClassEngineEvents::sdkError(int sdkType, int errCode, const QString &detail)
{
    qInfo().noquote() << QStringLiteral("Class id:%1,current sdk type:%2,sdk error code:%3")
                             .arg(m_session.classId())
                             .arg(sdkType)
                             .arg(errCode);
    const QString engine = sdkType == AVSDK::kAgoraKind ? QStringLiteral("agora") : QStringLiteral("tencent");
    emit engineErrorReported(engine, sdkType, deviceTypeOfError(errCode), errCode, detail);
}

// Reports an error of a particular device, completing what the engine gave by a lookup in the
// device list. An empty device id skips the lookup, and the report still goes out with both fields
// empty.
void ClassEngineEvents::sdkDeviceError(
    int sdkType, const QString &deviceId, int deviceType, int errCode, const QString &detail)
{
    const bool agora = sdkType == AVSDK::kAgoraKind;
    QString ids;
    QString names;
    if (!deviceId.isEmpty()) {
        if (agora) {
            names = ClassLogReports::getDeviceNameById(deviceType, deviceId);
        } else {
            // This engine names its devices by name.
            names = deviceId;
            ids = ClassLogReports::getDeviceIdByName(deviceType, deviceId);
        }
    }
    emit sdkInfoReportRequested(
        agora ? QStringLiteral("agora") : QStringLiteral("tencent"), ids, names, errCode, detail);
}

// Tells the user that the camera is in use. The engine may report this repeatedly, so the flag
// lets only one box be open at a time; it is cleared when the box is finished, and a later report
// can then open a new one.
void ClassEngineEvents::cameraUsedError()
{
    if (m_cameraBusyShown)
        return;
    m_cameraBusyShown = true;
    // Opened without a nested event loop; a child of the window, so it goes with it.
    auto *box = new QMessageBox(
        QMessageBox::Warning, translated("pelto"), translated("camerabusy"), QMessageBox::Ok, m_widgets.window);
    box->setObjectName(QStringLiteral("cameraBusyBox"));
    // The box is on the heap and no pointer to it is kept, so closing it has to delete it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    MessageBoxGate::dress(*box);
    QObject::connect(box, &QMessageBox::finished, this, [this] { m_cameraBusyShown = false; });
    box->open();
}

// Shows each member's quality on the tile, then decides from the own reception alone whether to
// probe the network; the sending quality plays no part in that.
void ClassEngineEvents::slot_currentNetworkQuality(const QString &uid, int txQuality, int rxQuality)
{
    if (WidgetVideoItem *item = tileOf(uid))
        item->setNetworkQuality(uid, txQuality, rxQuality);
    if (!m_session.capabilities().testsOwnNetwork || uid != GlobalCurrentUser::uid())
        return;
    // Values 1 to 3 count as good enough. A 2 ends here, while a 4, and also a 0, goes on to the
    // probe.
    if (rxQuality >= 1 && rxQuality <= 3)
        return;
    // The probe needs the API host's address; until the session has one, nothing can be pinged.
    if (m_session.apiHostAddress().isEmpty()) {
        qCritical() << "Test local ip address is null.";
        return;
    }
    startLocalPingTest();
}

// Runs one ping probe on a thread of its own, so the window does not freeze while the answer is
// awaited. The result arrives at slot_onLocalNetworkQuality, and the same signal ends the thread.
void ClassEngineEvents::startLocalPingTest()
{
    // One probe at a time: a report that comes while one runs waits for its answer.
    if (m_probeThread) {
        qInfo() << "local ping test still running";
        return;
    }
    NetworkSpeedTestThread *worker = m_probeFactory ? m_probeFactory() : new NetworkSpeedTestThread(kPingCount);
    // Set before the worker is moved and the thread starts, while no other thread can be reading
    // it.
    worker->setProperty("ipAddress", m_session.apiHostAddress());
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("localPingTest"));
    // Moves the worker so that startTestSpeed, called through the started signal, runs on the new
    // thread. Its report is queued back to this object's thread, where showing a toast is allowed.
    // moveToThread works only on an object without a parent.
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &NetworkSpeedTestThread::startTestSpeed);
    connect(
        worker, &NetworkSpeedTestThread::signal_networkQuality, this, &ClassEngineEvents::slot_onLocalNetworkQuality);
    // The run is over once it has reported: the thread quits, and both go.
    QObject::connect(worker, &NetworkSpeedTestThread::signal_networkQuality, thread, &QThread::quit);
    // Qt still carries out deferred deletions of a thread's objects as the thread finishes, so the
    // worker goes even though its event loop has ended.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // This is what the check at the top tests to turn away a second probe; it is set before the
    // start, so there is no gap between the two.
    m_probeThread = thread;
    thread->start(QThread::InheritPriority);
}

// Warns the user at most once per kToastGapMs, but passes every result on for the report, whether
// or not a toast was due.
void ClassEngineEvents::slot_onLocalNetworkQuality(int rtime)
{
    qInfo().noquote() << QStringLiteral("本地Ping延时时间：") + QString::number(rtime) + QStringLiteral("ms");
    const qint64 now = m_session.nowMs();
    if (now - m_lastNetworkToastMs >= kToastGapMs) {
        m_lastNetworkToastMs = now;
        // A negative time becomes a very large number here, so -1 counts as worse than 1000 ms and
        // gets the stronger warning.
        const auto unsignedTime = uint(rtime);
        // Above 1000 ms the connection is called abnormal, above 600 up to 1000 unstable: 1200
        // gives the first text, 1000 and 700 the second, 600 none.
        if (unsignedTime > 1000) {
            ToastWidget::showToast(QStringLiteral("当前您的网络连接异常。为保证上课质量，请尝试重启路由器或更换网络。"),
                m_widgets.window, kToastShowMs, ToastWidget::Center);
        } else if (unsignedTime > 600) {
            ToastWidget::showToast(
                QStringLiteral("当前您的网络连接不稳定。为保证上课质量，请尝试重启路由器或更换网络。"),
                m_widgets.window, kToastShowMs, ToastWidget::Center);
        }
    }
    emit networkQualityReportRequested(rtime);
}

// Keeps the list of tracking addresses to repeat. It handles the first attempts, connected by
// keepIfFailed, and the repeats from networkResume alike.
void ClassEngineEvents::slot_onFailure_saveQualityLogEvents(const BaseEntity &entity)
{
    // Null when the slot is called directly and not through a signal; there is no address to keep
    // then.
    const auto *reply = qobject_cast<const EntityNetworkReplyHolder *>(sender());
    if (reply == nullptr)
        return;
    const QString url = reply->getUrl();
    qInfo().noquote() << "request->getRequestUrl(): " + url;
    QStringList &urls = m_failedTrackUrls;
    // The service's empty answer arrives as a failure but means success, so the address is taken
    // off the list; for a first attempt it was not on it, and removeOne does nothing.
    if (entity.errorCode == kEmptyAnswerCode) {
        urls.removeOne(url);
        return;
    }
    // An address that fails again keeps its place and is not listed twice.
    if (urls.contains(url))
        return;
    urls.append(url);
    // Holds the list to kMaxFailedUrls by dropping the oldest addresses first.
    while (urls.size() > kMaxFailedUrls)
        urls.removeFirst();
}

// Repeats each kept tracking request once. Addresses are not removed here: one leaves the list
// when its repeat gets the empty answer, and one that fails again stays for the next resume.
void ClassEngineEvents::networkResume()
{
    // Loops over a copy, because the failure slot changes m_failedTrackUrls.
    const QStringList urls = m_failedTrackUrls;
    for (const QString &url : urls) {
        EntityNetworkReplyHolder *reply = m_session.studentApis()->getByUrlWithTimeout(m_widgets.window, url);
        if (reply == nullptr)
            continue;
        reply->setAutoDelete(true);
        connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this,
            &ClassEngineEvents::slot_onFailure_saveQualityLogEvents);
    }
}

// Enters the engine's channel by one of two paths. Supervision joins without a view and with its
// audio off; everyone else needs an own tile, whose view or recorded view is handed to the engine
// for the own video.
void ClassEngineEvents::joinChannel(const QString &channel, const QString &uid, const QString &channelKey)
{
    qInfo().noquote() << QStringLiteral("videoTxt start joinVideoChannel channel:%1, uid:%2").arg(channel, uid);
    WidgetVideoItem *item = tileOf(uid);
    SDKProxy *proxy = m_session.engine();
    if (isSupervision()) {
        // The null view means no own video is shown for this role, so the path does not depend on
        // a tile.
        const int result = proxy->joinClass(channel, uid.toInt(), nullptr, channelKey);
        if (result == 0)
            qInfo() << "Join channel success.";
        else
            qCritical() << "join error";
        m_session.setLocalAudio(false);
        qInfo() << "<ClassWidget::joinVideoChannel>: enable loacal audio is false";
        return;
    }
    if (item != nullptr) {
        qInfo() << "videoTxt pItem not NULL";
        item->muteVideo(false);
        QWidget *recorded = m_recordedView ? m_recordedView(uid) : nullptr;
        WidgetVideo *ownView = item->getVideoWidget();
        QWidget *view = recorded != nullptr ? recorded : ownView;
        // Clears the picture left in the view from before the join. The cast is needed because a
        // recorded view may be a widget of another class, which is then left as it is.
        if (auto *videoView = qobject_cast<WidgetVideo *>(view))
            videoView->setVideoImage(QImage());
        const int result = proxy->joinClass(channel, uid.toInt(), view, channelKey);
        // As in userJoined, the tile shows its muted look when the video is drawn in the recorded
        // view.
        if (view != ownView)
            item->muteVideo(true);
        const QString name = item->getUserInfo().name;
        if (result == 0) {
            // Only a result of 0 marks the own row as joined and clears the notice; after a
            // failure the tile keeps the notice it had.
            m_session.setOwnInChannel(uid, true);
            item->setAlertMsg(QString());
            qInfo().noquote()
                << QStringLiteral("videoTxt join success,channel:%1, uid:%2, uName:%3").arg(channel, uid, name);
        } else {
            qCritical().noquote()
                << QStringLiteral("videoTxt join failure,channel:%1, uid:%2, uName:%3").arg(channel, uid, name);
        }
    } else {
        // Without the own tile there is nothing to show the own video in: the main window's join watch
        // then offers to enter again.
        qCritical().noquote()
            << QStringLiteral("videoTxt no own tile, channel not joined, classId:%1, uid:%2").arg(channel, uid);
    }
    qInfo().noquote() << QStringLiteral("videoTxt end joinVideoChannel uid:%1").arg(uid);
}

// Gives both detectors the same class begin time, passed on as text without being checked here.
void ClassEngineEvents::startDetectors(const QString &classBeginTime)
{
    m_noSound.setClassBeginTime(classBeginTime);
    m_noFrame.setClassBeginTime(classBeginTime);
}
