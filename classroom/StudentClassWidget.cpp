/*
 * Runs the student's class window: it applies what the teacher orders through ClassSession to the
 * video tiles, microphone, camera, drawing tools and material. The constructor connects the
 * session's signals to the slots, and init then creates the window for the shared desktop. Several
 * orders compete for the microphone, so their state is kept in m_teacherMutedMic and
 * m_highlightedOther, and restoreMicrophone opens it again only when no reason to keep it closed
 * is left. When the teacher leaves, slot_onChannelUserLeaved undoes the restrictions the teacher
 * had set.
 */
#include "classroom/StudentClassWidget.h"

#include "chat/WidgetChatStu.h"
#include "classroom/ClassClockView.h"
#include "classroom/ClassEngineEvents.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTeacherVideoEnlarge.h"
#include "classroom/ClassToolButtons.h"
#include "classroom/ClassVideoSelection.h"
#include "classroom/MonitorPanel.h"
#include "classroom/WidgetBigVideo.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "core/EventRecord.h"
#include "core/GlobalDataMgr.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/TimeUtil.h"
#include "media/StudentVideoControlUtil.h"
#include "net/DownloadResourceMgr.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"
#include "session/Supervision.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetInteractionStudent.h"
#include "whiteboard/WidgetPens.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "whiteboard/WidgetWhiteBoardStudent.h"
#include "widgets/ToastWidget.h"
#include "widgets/TranslatedText.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QtDebug>

namespace {

constexpr int kSharingWindowLarge = 3;

// The mode is 1 when a highlight begins and 0 when it ends. A uid that is not a number is recorded
// as 0.
void writeHighlightEvent(const QString &classId, const QString &uid, int mode)
{
    EventRecord(265, QStringLiteral("highlight_user"))
        .text(QStringLiteral("room"), classId)
        .number(QStringLiteral("user"), uid.toLongLong())
        .number(QStringLiteral("mode"), mode)
        .write();
}

} // namespace

StudentClassWidget::StudentClassWidget(
    QWidget *container, ClassSession &session, AnimationCoursewareView::Hooks courseware)
    : ClassWidget(container, session, std::move(courseware))
    , m_videoControl(new StudentVideoControlUtil(this))
{
    // The teacher's tips, material switch and page-turn lock, and the class clock, are not the student's.
    tipsButton()->hide();
    switchMaterialButton()->hide();
    turnPageLockButton()->hide();
    m_clocks->hideClassClock();
    m_session->lookUpApiHost();
    // The own join starts the wait for the teacher.
    connect(m_engineEvents.get(), &ClassEngineEvents::ownChannelJoined, m_session, &ClassSession::startLateCountdown);
    // Another member's leave goes into the student's event record.
    connect(m_engineEvents.get(), &ClassEngineEvents::memberLeftChannel, this, [this](const QString &uid) {
        EventRecord(322, QStringLiteral("other_leave_room"))
            .text(QStringLiteral("room"), m_session->classId())
            .number(QStringLiteral("user"), uid.toLongLong())
            .write();
    });
    // The class video closes with the teacher, and its end gives the microphone back by this window's rule.
    connect(this, &StudentClassWidget::signal_teacher_offline, m_videoControl,
        &StudentVideoControlUtil::slot_teacher_offline);
    m_videoControl->setMicrophoneRestorer([this] { restoreMicrophone(); });
    // The area is worked out anew at each call, in screen coordinates, so it follows a moved
    // window. A hidden column gives an empty rectangle.
    m_videoControl->setTilesArea([this] {
        const QWidget *column = tileColumn();
        return column->isVisible() ? QRect(column->mapToGlobal(QPoint(0, 0)), column->size()) : QRect();
    });
    // Both the outbox and the lambda refer to the session without owning it, so the session has to
    // outlive the video control.
    m_videoControl->setClassLink({&session.outbox(), [events = &session](bool on) { events->setLocalAudio(on); }});
    ClassSession *events = &session;
    connect(events, &ClassSession::sharingDesktopReceived, this, &StudentClassWidget::slot_receiveSharingDesktopMsg);
    connect(events, &ClassSession::functionControlReceived, this, &StudentClassWidget::slot_receiveFunctionControl);
    connect(events, &ClassSession::highlightPersonReceived, this, &StudentClassWidget::slot_receiveHighlightPerson);
    connect(events, &ClassSession::enlargeVideoReceived, this, &StudentClassWidget::slot_receiveEnlargeVideoPerson);
    connect(events, &ClassSession::materialSwitchReceived, this, &StudentClassWidget::slot_receiveMaterialSwitchMsg);
    connect(events, &ClassSession::clickElementReceived, this, &StudentClassWidget::slot_receiveClickElementMsg);
    connect(events, &ClassSession::enterClassReceived, this, &StudentClassWidget::slot_receiveEnterClass);
    connect(events, &ClassSession::joinChannelReceived, this, &StudentClassWidget::slot_receiveJoinChannelMsg);
}

StudentClassWidget::~StudentClassWidget()
{
    // A class video still playing closes while the window's parts can still hear its last signals.
    delete m_videoControl;
    m_videoControl = nullptr;
    // The share window exists only once init has run.
    if (m_shareWindow != nullptr)
        m_shareWindow->detachVideoView();
    // The window owns the panel given to setMonitorPanel; without one this deletes null, which
    // does nothing.
    delete m_monitorPanel;
}

void StudentClassWidget::init()
{
    ClassWidget::init();
    connect(
        toolButtons(), &ClassToolButtons::helpdeskRequested, toolButtons(), &ClassToolButtons::openHomeTestingWhenDue);
    setToolButtons(toolButtons());
    // The slots for desktop sharing use this window without a null check, so init has to run
    // before the first such message arrives.
    m_shareWindow = new WidgetBigVideo(this);
    m_shareWindow->setObjectName(QStringLiteral("widgetSharingVideo"));
    m_shareWindow->setShowType(0);
    connect(m_shareWindow, &WidgetBigVideo::signal_exitBigVideo, this, &StudentClassWidget::slot_exitBigVideo);
    setSwitchModeVisible(false);
}

// The palette is the own one of the roster's; the helpdesk button leads to the after-class test of a class
// that has one.
void StudentClassWidget::openingClass(const ClassInfoEntity &classInfo)
{
    if (m_colorPallet != nullptr && m_userList != nullptr)
        m_colorPallet->changePalletType(m_userList->getCurrentUser().paletteType);
    // Without a cmc value the helpdesk button goes and the progress label is left alone.
    if (classInfo.cmc.isEmpty()) {
        helpdeskButton()->hide();
        return;
    }
    helpdeskButton()->setText(QStringLiteral("出门闯关"));
    classProgressLabel()->setText(QStringLiteral("课程结束后，别忘记做出门闯关哦~"));
    classProgressLabel()->show();
}

WidgetChatBase *StudentClassWidget::makeChat()
{
    return new WidgetChatStu(this);
}

TeacherEnlargeVideo *StudentClassWidget::makeEnlargedView()
{
    // The teacher's enlarged video follows the teacher: no button of the student's takes it back.
    return m_videoEnlarge->createView(false);
}

QWidget *StudentClassWidget::createWhiteBoard()
{
    return new WidgetWhiteBoardStudent(this);
}

WidgetInteraction *StudentClassWidget::createInteraction()
{
    return new WidgetInteractionStudent(this);
}

int StudentClassWidget::CreateVideo(UserList *users)
{
    // The base class creates the tiles first; only then is there a teacher's tile to put the
    // waiting text on.
    const int count = ClassWidget::CreateVideo(users);
    WidgetVideoItem *teacher = m_videoWidgets != nullptr ? m_videoWidgets->getTeacherItem() : nullptr;
    if (teacher != nullptr) {
        // The start time is text holding seconds since the epoch and is shown in the computer's
        // local time.
        const QDateTime begin = QDateTime::fromSecsSinceEpoch(classInfo().begin_time.toLongLong());
        teacher->setAlertMsg(translated("timeofclass") + QLatin1Char(' ')
            + formatDateTime(begin, QStringLiteral("yyyy/MM/dd hh:mm")) + QLatin1Char(' ')
            + translated("pleasebepatient"));
    }
    return count;
}

void StudentClassWidget::onStartClass()
{
    qInfo() << "onStartClass";
    // The video control gets the class before the downloads start and before the panel is filled.
    m_videoControl->setClassInfo(classInfo());
    downloadResource();
    if (m_monitorPanel != nullptr) {
        m_monitorPanel->setUsers(m_userList, session());
        m_monitorPanel->updateSDK(GlobalDataMgr::instance()->sdkType());
    }
}

void StudentClassWidget::setMonitorPanel(MonitorPanel *panel)
{
    // Without this check, passing the current panel again would delete it and then keep the
    // dangling pointer.
    if (panel == m_monitorPanel)
        return;
    // Takes ownership of the new panel and ends the old one together with its connections. Null
    // just removes the panel.
    delete m_monitorPanel;
    m_monitorPanel = panel;
    if (panel == nullptr)
        return;
    connect(panel, &MonitorPanel::signal_SwitchSDK, this, &StudentClassWidget::slot_monitorSwitchSDK);
    connect(panel, &MonitorPanel::signal_switchMembersTo, this, &StudentClassWidget::slot_receiveMonitorCmd);
    connect(&session(), &ClassSession::engineSwitchReplied, panel, &MonitorPanel::onSwitchSDKResult);
}

void StudentClassWidget::downloadResource()
{
    qInfo() << "downloadResource";
    const QString dir = downloadResourceDir();
    ResourceFileList files;
    for (const VideoMaterial &video : classInfo().material.videos) {
        // The small version is preferred and the full one stands in when there is none. A video
        // with video_sm and voice plus a second with only video set give three files.
        const QString picture = video.video_sm.isEmpty() ? video.video : video.video_sm;
        // An empty address cannot be fetched and would be retried for the whole class.
        if (!picture.isEmpty())
            files.append({picture, dir});
        if (!video.voice.isEmpty())
            files.append({video.voice, dir});
    }
    // A lesson without videos has nothing to fetch; an empty set would only end another running one.
    if (files.isEmpty())
        return;
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("student_class_resource"), files);
}

void StudentClassWidget::updateSDK(int sdkType)
{
    if (m_monitorPanel != nullptr)
        m_monitorPanel->updateSDK(sdkType);
}

void StudentClassWidget::muteVideo(const QString &, bool) { }

void StudentClassWidget::slot_setEnableAudio(QString uid, bool enable)
{
    qInfo().noquote() << QStringLiteral("setEnableAudio, uid:%1, enable:%2").arg(uid).arg(enable);
    // The own uid is skipped because this switch is for the sound received from others; the own
    // microphone goes through the session's setLocalAudio.
    if (uid == GlobalCurrentUser::uid())
        return;
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    session().engine()->enableRemoteAudio(uid.toInt(), enable);
    // The roster keeps the opposite sense: enable false is stored as muted true.
    m_userList->setMutedRemoteAudio(uid, !enable);
}

void StudentClassWidget::setOwnDrawBit(bool enabled)
{
    // The roster is used unchecked here, so callers have to make sure there is one; both do.
    const QString ownUid = m_userList->getCurrentUser().uid;
    if (!ownUid.isEmpty())
        session().recordFunctionBit(ownUid, FunctionControl::kDraw, enabled);
}

void StudentClassWidget::restoreMicrophone()
{
    // Any one of four reasons keeps the microphone closed: a playing class video, supervision, the
    // teacher's mute, or a highlight on someone else. The method only ever opens it. If a
    // highlight ends while the teacher's mute still holds, for example, nothing happens.
    if (m_selection->isPlayingVideo() || isSupervision() || m_teacherMutedMic || !m_highlightedOther.isEmpty())
        return;
    session().setLocalAudio(true);
}

void StudentClassWidget::slot_onChannelUserLeaved(QString uid)
{
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // The leave of someone the roster does not know changes nothing, not even the microphone.
    if (!m_userList->contains(uid))
        return;
    ClassWidget::slot_onChannelUserLeaved(uid);
    // The roster is checked again because the base class's handling ran in between. The type is
    // read only now, so the teacher's entry must still be listed at this point.
    if (m_userList != nullptr && m_userList->getUserType(uid) == UserList::kTeacherType) {
        // With the teacher gone nobody could hand the drawing right back, so it is recorded as
        // granted, and the pen of whichever view is shown is switched on below.
        setOwnDrawBit(true);
        // A watcher never draws: its drawing stays off whoever leaves.
        if (isSupervision()) {
        } else if (session().showsCourseware()) {
            m_coursewareView->setPenEnabled(true);
            m_coursewareView->setHandControl(false);
        } else if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board)) {
            board->setPenEnabled(true);
        }
        // Only a camera that the teacher's order switched off is switched on again here.
        if (m_cameraOff) {
            session().engine()->enableLocalVideoDataSend(true);
            m_cameraOff = false;
        }
        if (!session().pageTurnAllowed())
            material()->setPageToolEnabled(true);
        // The teacher's microphone switch and highlight end with the teacher.
        m_teacherMutedMic = false;
        m_highlightedOther.clear();
        qInfo("teacher offline, uid:%s", qUtf8Printable(uid));
        emit signal_teacher_offline();
    }
    // Runs for the leave of any known member. After the teacher's leave the mute and the highlight
    // no longer count, but a playing video or supervision still keeps the microphone closed.
    restoreMicrophone();
}

void StudentClassWidget::slot_receiveSharingDesktopMsg(const ImMsgInfo &, const SharingDesktop &data)
{
    if (data.type != 0 && data.type != 1)
        return;
    WidgetVideoItem *teacher = m_videoWidgets != nullptr ? m_videoWidgets->getTeacherItem() : nullptr;
    // Status 1 starts the sharing and 0 ends it; other values change nothing.
    if (data.status == 1) {
        if (teacher != nullptr) {
            // The tile gives up the teacher's view before the share window, which is set to the
            // same member, attaches its own.
            teacher->detachVideoView();
            teacher->setAlertMsg(translated("Teachersharingdesktop"));
            teacher->muteVideo(true);
            teacher->setVideoCrop(false);
        }
        if (m_userList == nullptr) {
            qWarning() << "userList is nullptr";
            return;
        }
        m_shareWindow->setUserInfo(m_userList->getTeacher());
        // The window is enlarged only when its view could be attached, while the session counts as
        // sharing either way.
        if (m_shareWindow->attachVideoView())
            m_shareWindow->setShowType(kSharingWindowLarge);
        session().setSharingDesktop(true);
    } else if (data.status == 0) {
        m_shareWindow->setShowType(0);
        // The reverse order of the start: the share window lets go before the teacher's tile
        // attaches again.
        m_shareWindow->detachVideoView();
        if (teacher != nullptr) {
            teacher->attachVideoView();
            teacher->setVideoCrop(true);
            teacher->muteVideo(false);
            teacher->setAlertMsg(QString());
        }
        session().setSharingDesktop(false);
    }
}

void StudentClassWidget::slot_receiveFunctionControl(const ImMsgInfo &, const FunctionControl &data)
{
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // The type is a set of bits that share this one value. A message with kMicrophone and kDraw
    // and enabled 0 closes the microphone and takes the pen away in one go.
    const bool enabled = data.enabled != 0;
    if (data.uid == GlobalCurrentUser::uid()) {
        SDKProxy *proxy = session().engine();
        if (data.type & FunctionControl::kMicrophone) {
            // The order is remembered apart from the microphone's actual state, so that
            // restoreMicrophone and a later highlight respect it. Under supervision the microphone
            // stays closed even when the teacher allows it.
            m_teacherMutedMic = !enabled;
            session().setLocalAudio(enabled && !isSupervision());
        }
        if (data.type & FunctionControl::kDraw) {
            setOwnDrawBit(enabled);
            if (m_interaction != nullptr)
                m_interaction->slot_setClickedPenBtn(false);
            // The drawing right goes to the view in use: the courseware when it is shown,
            // otherwise the board, if it is a WidgetWhiteBoard.
            if (session().showsCourseware())
                m_coursewareView->setPenEnabled(enabled);
            else if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board))
                board->setPenEnabled(enabled);
            // An open pen panel would otherwise stay on screen after the right to draw is gone.
            if (!enabled && m_pens != nullptr && m_pens->isVisible())
                m_pens->hide();
        }
        if (data.type & FunctionControl::kCameraVideo) {
            // Remembered so that slot_onChannelUserLeaved can switch the camera on again if the
            // teacher leaves meanwhile.
            m_cameraOff = !enabled;
            proxy->enableLocalVideoDataSend(enabled);
        }
        if (data.type & FunctionControl::kTurnPage) {
            session().setPageTurnAllowed(enabled);
            material()->setPageToolEnabled(enabled);
        }
        if (data.type & FunctionControl::kClickCourseware)
            m_coursewareView->setHandControl(enabled);
        return;
    }
    // For other members only the camera bit of a student matters. The engine events expect a mute
    // flag, so enabled 0 is passed on as true.
    if (m_userList->getUserType(data.uid) == UserList::kStudentType && (data.type & FunctionControl::kCameraVideo)) {
        qInfo().noquote() << "slot_receiveFunctionControl slot_UserMuteVideo uid: " << data.uid
                          << ", enable: " << data.enabled;
        engineEvents()->userMuteVideo(data.uid, !enabled);
    }
}

void StudentClassWidget::slot_receiveHighlightPerson(const ImMsgInfo &, const HighlightPerson &data)
{
    // A highlight for someone without a tile is dropped before anything is recorded or switched.
    WidgetVideoItem *item = m_videoWidgets != nullptr ? m_videoWidgets->getItemByUid(data.uid) : nullptr;
    if (item == nullptr)
        return;
    const bool own = data.uid == GlobalCurrentUser::uid();
    if (data.highlight != 0) {
        writeHighlightEvent(classId(), data.uid, 1);
        slot_switchBigVideo(item);
        if (auto *student = qobject_cast<WidgetVideoItemS *>(item))
            student->setZoomChecked(true);
        item->update();
        if (m_userList == nullptr) {
            qWarning() << "userList is nullptr";
            return;
        }
        // Only the highlighted student speaks.
        m_highlightedOther = own ? QString() : data.uid;
        session().setLocalAudio(own && !m_teacherMutedMic && !isSupervision());
        return;
    }
    writeHighlightEvent(classId(), data.uid, 0);
    m_selection->hideSelectVideo(item);
    item->switchSmallVideo();
    // Sent after the item is back to its small form, so that listeners get the widget it uses from
    // then on.
    emit userVideoViewChanged(data.uid, item->getVideoWidget());
    item->update();
    // Only the end of the remembered highlight counts. If 12 and then 15 were highlighted, the end
    // of 12 leaves "15" stored and restoreMicrophone keeps the microphone closed.
    if (data.uid == m_highlightedOther)
        m_highlightedOther.clear();
    restoreMicrophone();
}

void StudentClassWidget::slot_receiveEnlargeVideoPerson(const ImMsgInfo &, const EnlargeVideoPerson &data)
{
    qInfo() << "enlargeVideo: zoom_in: " << data.zoom_in;
    if (m_videoWidgets == nullptr) {
        qCritical() << "enlargeVideo: slot_receiveEnlargeVideoPerson videoWidgets is null.";
        return;
    }
    WidgetVideoItem *teacher = m_videoWidgets->getTeacherItem();
    if (teacher == nullptr) {
        qCritical() << "enlargeVideo: videoItem is null.";
        return;
    }
    if (data.zoom_in != 0)
        slot_enlargeTchVideo(teacher);
    else
        slot_ZoomOutTchVideo();
}

void StudentClassWidget::slot_UserOffline(QString uid)
{
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // This only announces the teacher's absence; the drawing, camera and microphone rules are
    // reset in slot_onChannelUserLeaved.
    if (uid == m_userList->getTeacher().uid) {
        qInfo("teacher offline, uid:%s", qUtf8Printable(uid));
        emit signal_teacher_offline();
    }
}

void StudentClassWidget::slot_exitBigVideo(QString)
{
    // Only the show type changes. The view stays attached and the session still counts as sharing
    // until the message with status 0 arrives.
    m_shareWindow->setShowType(0);
}

void StudentClassWidget::slot_monitorSwitchSDK(int type)
{
    session().switchImLogin(AVSDK::toValidSDKCore(type));
}

void StudentClassWidget::slot_receiveMonitorCmd(int sdk)
{
    session().orderEngineSwitch(sdk);
}

void StudentClassWidget::slot_receiveMaterialSwitchMsg(const ImMsgInfo &info, const ClassMaterialSwitch &data)
{
    // Only the teacher may switch the material; the same message from another member is ignored.
    if (m_userList == nullptr || info.uid != m_userList->getTeacher().uid)
        return;
    // A repeated order for the material already in use ends here, so it is not switched again.
    if (data.type == session().materialType()) {
        qInfo() << "Current material type is the same.";
        return;
    }
    if (data.type != 0 && data.type != 1)
        return;
    material()->switchClassMaterial(data.type);
}

void StudentClassWidget::slot_receiveClickElementMsg(const ImMsgInfo &, const ClassClickElement &data)
{
    if (data.classid != classId())
        return;
    material()->handleStudentClickElement(data.data);
}

void StudentClassWidget::followTeacherWithoutAnimation(const QString &sender, int supportAnimation)
{
    // Acts only when the sender is the teacher, reports 0 for animation support, and the animated
    // courseware is showing here. A classmate with the same value changes nothing.
    if (m_userList == nullptr || sender != m_userList->getTeacher().uid || supportAnimation != 0
        || !session().showsCourseware())
        return;
    ToastWidget::showToast(
        QStringLiteral("老师的上课平台不支持动画课件，将自动切换到PDF课件。"), this, 3000, ToastWidget::Low);
    // Material type 0 is the PDF courseware the toast announces.
    material()->switchClassMaterial(0);
}

void StudentClassWidget::slot_receiveEnterClass(const ImMsgInfo &info, const ProtocolEnterOrLeaveClass &data)
{
    followTeacherWithoutAnimation(info.uid, data.supportAnimation);
}

void StudentClassWidget::slot_receiveJoinChannelMsg(const ImMsgInfo &info, const JoinChannelEntity &data)
{
    // Both this message and the one for entering the class carry the support value, so the same
    // check runs whichever of them arrives.
    followTeacherWithoutAnimation(info.uid, data.supportAnimation);
}
