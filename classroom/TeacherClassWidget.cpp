/*
 * Runs the teacher's side of a class: clicks on tiles and tool buttons change the own window,
 * mostly through the base class, and then go out to the students through ClassSession. Messages
 * from students come back as session signals, update the roster, and may end in a switch of the
 * whole class from animated courseware to the PDF board. The roster can still be null when a
 * message arrives, so the handlers that need it check it first. A newcomer gets no replay of past
 * messages; sendClassStateTo() works out page, sharing, enlarged video and disabled functions from
 * the current state.
 */
#include "classroom/TeacherClassWidget.h"

#include "chat/WidgetChat.h"
#include "classroom/ClassBoards.h"
#include "classroom/ClassChatHooks.h"
#include "classroom/ClassClockView.h"
#include "classroom/ClassDemands.h"
#include "classroom/ClassEngineEvents.h"
#include "classroom/ClassFunctionControl.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassPraise.h"
#include "classroom/ClassTeacherVideoEnlarge.h"
#include "classroom/ClassToolButtons.h"
#include "classroom/ClassVideoSelection.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "core/SignalQueueMgr.h"
#include "core/TextCut.h"
#include "media/TeacherAudioListWidget.h"
#include "media/TeacherVideoListWidget.h"
#include "net/ElapsedTimeLog.h"
#include "protocol/EnlargeVideoPerson.h"
#include "protocol/FunctionControl.h"
#include "protocol/HighlightPerson.h"
#include "protocol/SharingDesktop.h"
#include "protocol/TurnToPageData.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/AnimationPaintBoard.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetInteractionTeacher.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "whiteboard/WidgetWhiteBoardTeacher.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/TeacherTeachingPlanWidget.h"
#include "widgets/TranslatedText.h"
#include "widgets/promptMessageWidget.h"

#include <QPushButton>
#include <QTextDocument>
#include <QtDebug>

namespace {

// The address in hex lets the log lines before and after a deselection be matched to the same
// tile; a null pointer prints as 0.
QString address(const void *p)
{
    return QString::number(quintptr(p), 16);
}

// The three strings come from another client, so leftWhole() limits them to 64, 16 and 32 before
// they reach the log.
QString enterText(const ProtocolEnterOrLeaveClass &p)
{
    return QStringLiteral("classid:%1, source:%2, clientVersion:%3, video_local_play_capability:%4, award_version:%5, "
                          "supportAnimation:%6")
        .arg(leftWhole(p.classid, 64), leftWhole(p.source, 16), leftWhole(p.clientVersion, 32))
        .arg(p.video_local_play_capability)
        .arg(p.award_version)
        .arg(p.supportAnimation);
}

} // namespace

// The helper objects wired up here come from the base class, whose constructor has finished by the
// time this body runs.
TeacherClassWidget::TeacherClassWidget(
    QWidget *container, ClassSession &session, AnimationCoursewareView::Hooks courseware)
    : ClassWidget(container, session, std::move(courseware))
{
    tipsButton()->setEnabled(false);
    m_clocks->showClassLength();
    m_demands->makeTipsSplitter();
    ClassVideoSelection *selection = m_selection.get();
    ClassEngineEvents *engine = m_engineEvents.get();
    ClassFunctionControl *functions = m_functions.get();
    // The tiles' praise buttons and the students' demand sets.
    connect(selection, &ClassVideoSelection::praiseRequested, m_praise.get(), &ClassPraise::clickePraise);
    connect(selection, &ClassVideoSelection::demandSetAssigned, m_demands.get(), &ClassDemands::takeDemandsOf);
    // A student in the big video has the camera on and the students' microphone buttons wait meanwhile (only
    // the teacher's tiles have them).
    connect(selection, &ClassVideoSelection::memberSelected, this, [this, selection](const QString &uid, bool on) {
        // Selecting a member also records the camera as on; deselecting leaves that record alone,
        // while the audio buttons follow both changes.
        if (on)
            m_session->setMemberVideo(uid, true);
        selection->setStudentAudioButtons(uid, on);
    });
    // The own join brings the guide to the enlarged video; a student joining is held to a page-turn lock in force
    // (the enlarged video goes with what a newcomer is told, sendClassStateTo).
    connect(engine, &ClassEngineEvents::ownChannelJoined, this, [this] { m_videoEnlarge->showGuideOnce(); });
    connect(engine, &ClassEngineEvents::studentJoinedChannel, this, [functions](const QString &uid) {
        if (functions->isTurnPageLocked())
            functions->lockTurnPageFor(uid);
    });
}

TeacherClassWidget::~TeacherClassWidget()
{
    // The tool windows tell this window when they close: they go before it is half destroyed.
    for (QWidget *tool : {static_cast<QWidget *>(m_videoList.data()), static_cast<QWidget *>(m_planWidget.data()),
             static_cast<QWidget *>(m_audioList)}) {
        // The video and plan windows delete themselves on close, and their guarded pointers then
        // read null, so a tool that has already gone is skipped.
        if (tool != nullptr) {
            // Cut off first, so that a close signal raised during the deletion cannot run a
            // slot_close_ method on this window. Deleting a child by hand is fine in Qt: it takes
            // itself off its parent's list.
            disconnect(tool, nullptr, this, nullptr);
            delete tool;
        }
    }
}

void TeacherClassWidget::init()
{
    ClassWidget::init();
    // The helpdesk button opens the board's helpdesk form.
    connect(toolButtons(), &ClassToolButtons::helpdeskRequested, m_chatHooks.get(), &ClassChatHooks::helpdesk);
    setToolButtons(toolButtons());
    createAwardsList();
    // Without a palette there is nothing to follow: ShowToolbarDetailWidget() then places the tool
    // windows by themselves.
    if (m_colorPallet != nullptr) {
        connect(m_colorPallet, &WidgetColorPallet::signal_ColorPalletShowed, this,
            &TeacherClassWidget::slot_ColorPalletShowed);
        connect(m_colorPallet, &WidgetColorPallet::signal_ColorPalletHidden, this,
            &TeacherClassWidget::slot_ColorPalletHidden);
    }
    // These connections are plain ones, so a second init() on the same window would double them
    // and handle each message twice.
    ClassSession *events = &session();
    connect(events, &ClassSession::enterClassReceived, this, &TeacherClassWidget::slot_receiveEnterClass);
    connect(events, &ClassSession::exitClassReceived, this, &TeacherClassWidget::slot_receiveExitClass);
    connect(events, &ClassSession::videoLocalCapabilityReceived, this,
        &TeacherClassWidget::slot_receiveVideoLocalCapability);
    connect(events, &ClassSession::materialSwitchReceived, this, &TeacherClassWidget::slot_receiveMaterialSwitchMsg);
    connect(events, &ClassSession::clickElementReceived, this, &TeacherClassWidget::slot_receiveClickElementMsg);
    connect(events, &ClassSession::joinChannelReceived, this, &TeacherClassWidget::slot_receiveJoinChannelMsg);
    connect(events, &ClassSession::studentDrawColorChanged, this, &TeacherClassWidget::slot_onUpdateStudentDrawColor);
    connect(events, &ClassSession::screenCaptureStarted, this, &TeacherClassWidget::slot_startScreenCapture);
    connect(events, &ClassSession::screenCaptureStopped, this, &TeacherClassWidget::slot_stopScreenCapture);
    connect(events, &ClassSession::cpuResourceAlarm, this, &TeacherClassWidget::slot_onCpuResourceAlarm);
}

void TeacherClassWidget::startClass(UserList *roster, const ClassInfoEntity &classInfo)
{
    ClassWidget::startClass(roster, classInfo);
    RequestAudioInfos *durations = RequestAudioInfos::instance();
    // RequestAudioInfos is one shared object and startClass() may run more than once, so
    // Qt::UniqueConnection keeps a single connection per slot. Both are made before the request,
    // so that no answer can come in unheard.
    connect(durations, &RequestAudioInfos::signal_onSuccess, this, &TeacherClassWidget::slot_onSuccess_getAudioInfos,
        Qt::UniqueConnection);
    connect(durations, &RequestAudioInfos::signal_onFailure, this, &TeacherClassWidget::slot_onFailure_getAudioInfos,
        Qt::UniqueConnection);
    durations->request(this,
        QList<VoiceMaterial>(
            session().classInfo().material.voices.cbegin(), session().classInfo().material.voices.cend()));
}

void TeacherClassWidget::destoryMode()
{
    // Pairs with keep() in openingClass(): the boards are let go while the rest of the mode still
    // stands, and the base class takes that down afterwards.
    session().boards().release();
    ClassWidget::destoryMode();
}

void TeacherClassWidget::slot_onSuccess_getAudioInfos(DurationMap durations)
{
    qInfo() << "getAudioInfos success!";
    // The durations are handed over when the audio list is next opened; a list that is already
    // open keeps those it was bound with.
    m_audioDurations = durations;
}

void TeacherClassWidget::slot_onCurAudioSuccess_getAudioInfos(QString, int) { }

// A failure is logged and nothing else: m_audioDurations keeps its former contents, and the audio
// list can still be opened with them.
void TeacherClassWidget::slot_onFailure_getAudioInfos(BaseEntity baseEntity)
{
    qCritical().noquote() << "getAudioInfos error!" << baseEntity.errorCode << leftWhole(baseEntity.errorMsg, 200);
}

void TeacherClassWidget::openingClass(const ClassInfoEntity &classInfo)
{
    m_session->startTeacherClock();
    m_demands->initTeacherTips(classInfo.material);
    // Before the transports start, so that no member is caught up on a board without it.
    session().boards().keep(classInfo);
}

WidgetChatBase *TeacherClassWidget::makeChat()
{
    return new WidgetChat(this);
}

TeacherEnlargeVideo *TeacherClassWidget::makeEnlargedView()
{
    return m_videoEnlarge->createView(true);
}

// The heartbeat stops and the students' videos are restored before the base class leaves the
// channel.
void TeacherClassWidget::leaveVideoChannel()
{
    m_session->stopHeartbeat();
    m_functions->restoreStudentVideos();
    ClassWidget::leaveVideoChannel();
    // Goes through the same slot as a click on zoom-out, so that the own view shrinks and the
    // class is told as well. Without it the session would go on holding the video as enlarged.
    if (m_session->teacherVideoEnlarged())
        slot_ZoomOutTchVideo();
}

void TeacherClassWidget::paintEvent(QPaintEvent *event)
{
    // Laid out on each repaint, before the base class paints, so the tips follow a change of size
    // without a hook of their own. Anything slow in layout() would slow down each repaint of the
    // window.
    m_demands->layout();
    ClassWidget::paintEvent(event);
}

QWidget *TeacherClassWidget::createWhiteBoard()
{
    return new WidgetWhiteBoardTeacher(this);
}

WidgetInteraction *TeacherClassWidget::createInteraction()
{
    return new WidgetInteractionTeacher(this);
}

// Gives null when there is no bar or when it is of another type. The two button helpers below then
// do nothing, so their callers need no check.
WidgetInteractionTeacher *TeacherClassWidget::teacherBar() const
{
    return qobject_cast<WidgetInteractionTeacher *>(m_interaction);
}

void TeacherClassWidget::enableOnlyTeachingBtn(QPushButton *btn) const
{
    if (WidgetInteractionTeacher *bar = teacherBar())
        bar->enableOnlyTeachingBtn(btn);
}

void TeacherClassWidget::resetTeachingBtns() const
{
    if (WidgetInteractionTeacher *bar = teacherBar())
        bar->resetTeachingBtns();
}

// ---- newcomers and presence ----

void TeacherClassWidget::slot_onChannelUserJoined(QString uid)
{
    // Shown only: what the newcomer is told goes to it alone with its container's catch-up (sendClassStateTo),
    // paced there however often its media comes and goes.
    showMemberAgain(uid);
}

// Tells whether the named kind of board really has something to show. The caller picks the kind;
// which one the session shows at the moment is not looked at.
bool TeacherClassWidget::showsBoardOf(bool courseware) const
{
    // While a page waits to be restored, the page on screen is not yet the one the class is on, so
    // neither kind counts as shown.
    if (m_material->pageToRestore() > 0)
        return false;
    // Courseware counts once its resources are loaded, the whiteboard below once it has at least
    // one page.
    if (courseware)
        return m_coursewareView != nullptr && m_coursewareView->isResourcesLoaded();
    auto *whiteboard = qobject_cast<WidgetWhiteBoard *>(m_board);
    return whiteboard != nullptr && whiteboard->pageCount() > 0;
}

bool TeacherClassWidget::showMemberAgain(const QString &uid)
{
    // Named with its class on purpose: this class's own slot_onChannelUserJoined() calls
    // showMemberAgain(), so a virtual call here would recurse without end.
    ClassWidget::slot_onChannelUserJoined(uid);
    WidgetVideoItem *item = m_videoWidgets != nullptr ? m_videoWidgets->getItemByUid(uid) : nullptr;
    // Success needs both a tile and a member recorded as joined; a member known to the session but
    // without a tile gives false, as does a tile whose member has not joined.
    if (item == nullptr || !session().members().member(uid).joined)
        return false;
    // Student tiles alone have this check mark, and a member shown again starts with it cleared.
    // Tiles of another type fail the cast and are left as they are.
    if (auto *student = qobject_cast<WidgetVideoItemS *>(item))
        student->setVideoChecked(false);
    return true;
}

// Brings one member up to date: each message below is aimed at this member, so the others do not
// get it again. Parts that do not apply are left out, and a class with no sharing and no enlarged
// video gets no message about either.
void TeacherClassWidget::sendClassStateTo(const QString &uid)
{
    QString materialId;
    const int page = pageToTell(&materialId);
    if (page > 0)
        session().turnPage(page, materialId, uid);
    // The size is the one slot_startScreenCapture() stored, since the session is asked here just
    // whether sharing is on.
    if (session().sharingDesktop())
        session().announceSharing(1, m_shareWidth, m_shareHeight, uid);
    if (session().teacherVideoEnlarged())
        session().announceEnlargedVideo(true, uid);
    Utility::UserInfo member;
    // A member missing from the roster has no record of disabled functions to read, so that
    // message is skipped.
    if (m_userList != nullptr && m_userList->getUserByUid(uid, member))
        session().tellDisabledFunctions(member);
}

// Gives the page counted from 1, with 0 meaning there is nothing to tell. A page still to be
// restored comes first, then the courseware, then the whiteboard. materialId is filled for the
// whiteboard alone and stays as the caller passed it otherwise.
int TeacherClassWidget::pageToTell(QString *materialId) const
{
    // A teacher back in the class before the material shows: the class stays on its page.
    if (const int restoring = m_material->pageToRestore(); restoring > 0)
        return restoring;
    // Page indexes count from 0 and the pages sent count from 1: index 4 goes out as page 5. With
    // no courseware view the result is 0, and the callers send nothing.
    if (session().showsCourseware())
        return m_coursewareView != nullptr ? m_coursewareView->getCurrentPage() + 1 : 0;
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board)) {
        *materialId = classInfo().material.mid;
        return board->currentPageIndex() + 1;
    }
    return 0;
}

// Tells the whole class the current page again. A plain whiteboard goes through turnClassPage()
// with the board's own material id; a page being restored and courseware go through turnPage().
void TeacherClassWidget::resendCurrentPage()
{
    auto *board = qobject_cast<WidgetWhiteBoard *>(m_board);
    if (m_material->pageToRestore() <= 0 && !session().showsCourseware()) {
        // The board's page is the class's page again; a board not in the class yet has none to tell.
        if (board != nullptr && board->hasClassRoster())
            session().turnClassPage(board->currentPageIndex() + 1, board->materialId(), true);
        // Leaves even when nothing was sent: the lines below serve just the restored page and the
        // courseware.
        return;
    }
    QString materialId;
    const int page = pageToTell(&materialId);
    // No uid is given here, unlike in sendClassStateTo(), so the page is not aimed at a single
    // member.
    if (page > 0)
        session().turnPage(page, materialId);
}

void TeacherClassWidget::slot_onImLoginSuccess(quint32 uidParam, int fd)
{
    ClassWidget::slot_onImLoginSuccess(uidParam, fd);
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // Runs after each IM login, not just the first, so the class hears the page again once the
    // link is back.
    resendCurrentPage();
}

void TeacherClassWidget::slot_videoChannelJoinedSuccess(QString channelId, QString uid)
{
    ClassWidget::slot_videoChannelJoinedSuccess(channelId, uid);
    qDebug().noquote() << QStringLiteral("slot_videoChannelJoinedSuccess, channelId:%1 uid:%2").arg(channelId, uid);
}

void TeacherClassWidget::slot_receiveEnterClass(const ImMsgInfo &info, const ProtocolEnterOrLeaveClass &data)
{
    qInfo("entermsg:slot_receiveEnterClass protocol:%s", qUtf8Printable(enterText(data)));
    if (data.classid != classId()) {
        qCritical() << "entermsg:not same class";
        return;
    }
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // The two capabilities are passed on without a check here that the sender is in the roster;
    // membership is tested just for the fallback further down.
    m_userList->setVideoLocalPlayCapability(info.uid, data.video_local_play_capability);
    m_userList->setAwardVersionCapability(info.uid, data.award_version);
    // Any value other than 1 counts as a client that cannot show animation, and one such member is
    // enough to ask for the PDF board for the whole class.
    if (m_userList->contains(info.uid) && data.supportAnimation != 1)
        requestFallback(info.uid, true);
}

void TeacherClassWidget::slot_receiveJoinChannelMsg(const ImMsgInfo &info, const JoinChannelEntity &data)
{
    if (data.classid != classId()) {
        qCritical() << "Join channel message not same class.";
        return;
    }
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // Every join says it again: only a change is recorded (and logged), so a member coming and going as fast as she
    // can writes nothing here.
    const auto member = m_userList->findMember(info.uid);
    // With version 2 on record, a join message saying 2 writes nothing, while one saying 3 is
    // stored. A sender outside the roster is ignored.
    if (member && member->awardVersion != data.award_version)
        m_userList->setAwardVersionCapability(info.uid, data.award_version);
    // This test comes with each join, but requestFallback() remembers its decision per member, so
    // a member who keeps rejoining does not bring the message box up again.
    if (member && data.supportAnimation != 1)
        requestFallback(info.uid, true);
}

void TeacherClassWidget::slot_receiveExitClass(const ImMsgInfo &info, const ProtocolEnterOrLeaveClass &data)
{
    qInfo("slot_receiveExitClass protocol:%s", qUtf8Printable(enterText(data)));
    if (data.classid != classId()) {
        qCritical() << "not same class";
        return;
    }
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    Utility::UserInfo member;
    if (!m_userList->getUserByUid(info.uid, member) || member.type != UserList::kStudentType)
        return;
    // Puts the leaving student's camera bit back to on, so that a camera switched off earlier does
    // not stay on record as off. Other members who leave are filtered out above.
    session().recordFunctionBit(info.uid, FunctionControl::kCameraVideo, true);
}

void TeacherClassWidget::slot_receiveVideoLocalCapability(const ImMsgInfo &info)
{
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // Every message of a member that plays class video itself says so: only a change is recorded and logged, so a
    // member's flood of messages writes nothing here.
    const auto member = m_userList->findMember(info.uid);
    // Unknown senders are dropped here too, so nothing is recorded for someone outside the roster.
    if (!member || member->videoLocalPlayCapability == 1)
        return;
    qInfo("entermsg:slot_receiveVideoLocalCapability uid:%s", qUtf8Printable(leftWhole(info.uid, 64)));
    m_userList->setVideoLocalPlayCapability(info.uid, 1);
}

void TeacherClassWidget::slot_receiveMaterialSwitchMsg(const ImMsgInfo &info, const ClassMaterialSwitch &)
{
    // Only a student of this class may ask for the board.
    Utility::UserInfo member;
    if (m_userList == nullptr || !m_userList->getUserByUid(info.uid, member) || member.type != UserList::kStudentType)
        return;
    qInfo().noquote()
        << QStringLiteral("Teacher receive student - %1 switch material to pdf.").arg(leftWhole(info.uid, 64));
    // False leaves out the log line about an old client: here the student asked for the board
    // outright.
    requestFallback(info.uid, false);
}

// Lets each member trigger the fallback once per value of switchesToAnimation(). If it gives 2,
// the first request of a member stores 2 and goes on, and a second one stops at the comparison.
// Once it gives 3, the same member may ask again.
void TeacherClassWidget::requestFallback(const QString &sender, bool logOldClient)
{
    const int switchesToAnimation = m_material->switchesToAnimation();
    // The default of -1 stands for a member with no decision yet.
    if (m_fallbackDecided.value(sender, -1) == switchesToAnimation)
        return;
    // Stored before the message box opens: while the box waits, the same member's message can
    // arrive again and must already find the decision made.
    m_fallbackDecided.insert(sender, switchesToAnimation);
    // The question that is open decides for this member too: the switch it ends in is the class's.
    if (m_fallbackAsking)
        return;
    fallbackToPdf(sender, logOldClient);
}

void TeacherClassWidget::fallbackToPdf(const QString &sender, bool logOldClient)
{
    // The question and the local switch are needed just while courseware is shown. If the PDF
    // board is already there, the method goes straight to the last line.
    if (session().showsCourseware()) {
        if (logOldClient)
            qInfo().noquote() << QStringLiteral("Student %1 used old version to switch the pdf course.").arg(sender);
        Utility::UserInfo member;
        const QString name
            = m_userList != nullptr && m_userList->getUserByUid(sender, member) ? member.name : leftWhole(sender, 64);
        // A name is shown as the text it is, never as markup.
        const QString text = Qt::convertFromPlainText(
            QStringLiteral("Student %1 is unable to use the animated courseware and switches to PDF courseware.")
                .arg(name),
            Qt::WhiteSpaceNormal);
        // The box waits for the user while events go on, and this window may be destroyed in that
        // time. The guarded pointer then reads null, and no member may be touched any more, not
        // even the flag.
        QPointer<TeacherClassWidget> alive(this);
        // Up for as long as the box is open, so that requests from other members do not stack
        // further boxes on top.
        m_fallbackAsking = true;
        MessageBoxGate::information(this, QStringLiteral("Tips"), text, QMessageBox::Ok);
        if (!alive)
            return;
        m_fallbackAsking = false;
        material()->switchClassMaterial(0);
    }
    // Reached in both cases, so a member who asks while the PDF board is already shown still
    // causes the switch to 0 to be sent.
    session().switchMaterial(0);
}

void TeacherClassWidget::slot_receiveClickElementMsg(const ImMsgInfo &, const ClassClickElement &data)
{
    if (data.classid != classId())
        return;
    // A click that sendBackFromOtherPage() takes, by returning true, goes no further; the rest are
    // applied to the material shown here. Clicks from another class were dropped above without a
    // log line.
    if (!material()->sendBackFromOtherPage(data.data))
        material()->handleStudentClickElement(data.data);
}

void TeacherClassWidget::slot_onUpdateStudentDrawColor(const QString &uid, double color)
{
    // The format 'f' with no decimals keeps a large value readable in the log: 16711680.0 is
    // written as 16711680, not with an exponent.
    qInfo().noquote()
        << QStringLiteral("Update student draw color, id:%1, value:%2").arg(leftWhole(uid, 64)).arg(color, 0, 'f', 0);
    WidgetVideoItem *item = m_videoWidgets != nullptr ? m_videoWidgets->getItemByUid(uid) : nullptr;
    if (item == nullptr) {
        qCritical().noquote() << "Get video item null by uid:" << leftWhole(uid, 64);
        return;
    }
    item->setLabelStyle(color);
}

// ---- highlight and enlarged video ----

bool TeacherClassWidget::isPlayingMedia(const char *what)
{
    // Doubles as check and notice: when it returns true the user has already seen the prompt, and
    // the caller just returns. Selecting and enlarging ask it, while deselecting and zooming out
    // do not, so both can be undone during playback.
    if (!m_selection->isPlayingVideo())
        return false;
    qWarning().noquote() << what;
    showPromptMessage(translated("isPlayingVideo"), this, 2, false);
    return true;
}

// Highlight is 1 when a member goes into the big video and 0 when that ends. Without a roster
// nothing is sent, though the own window has changed or will change.
void TeacherClassWidget::sendHighlight(const QString &uid, int highlight)
{
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    session().highlightMember(uid, highlight);
}

void TeacherClassWidget::slot_switchBigVideo(WidgetVideoItem *item)
{
    if (item == nullptr)
        return;
    const QString line = QStringLiteral("is playing video, can not select some one. inPlayingVideo:%1").arg(1);
    if (isPlayingMedia(qUtf8Printable(line)))
        return;
    // The own window switches first and the class is told afterwards; slot_switchSmallVideo()
    // keeps the same order.
    ClassWidget::slot_switchBigVideo(item);
    sendHighlight(item->getUserInfo().uid, 1);
}

void TeacherClassWidget::slot_switchSmallVideo(WidgetVideoItem *item)
{
    if (item == nullptr)
        return;
    ClassWidget::slot_switchSmallVideo(item);
    sendHighlight(item->getUserInfo().uid, 0);
}

void TeacherClassWidget::cancelSelectVideo()
{
    qInfo().noquote() << QStringLiteral("<selectSomeOne> start Teacher cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(m_selection->selectedTile()));
    // Sent before the base call, unlike in the two slots above: the uid is read from the selected
    // tile, and the base class is about to cancel that selection.
    if (m_selection->selectedTile() != nullptr)
        sendHighlight(m_selection->selectedTile()->getUserInfo().uid, 0);
    ClassWidget::cancelSelectVideo();
    qInfo().noquote() << QStringLiteral("<selectSomeOne> end Teacher cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(m_selection->selectedTile()));
}

void TeacherClassWidget::slot_enlargeTchVideo(WidgetVideoItem *item)
{
    qInfo() << "enlargeVideo: slot_enlargeTchVideo.";
    // Checked before anything moves, so a refused request leaves both the own view and the
    // students' windows as they were.
    if (isPlayingMedia("is playing video, can not enlargeVideo."))
        return;
    ClassWidget::slot_enlargeTchVideo(item);
    enlargeVideo(true);
}

// Also called by leaveVideoChannel(), so it has to work without a click and without a tile.
void TeacherClassWidget::slot_ZoomOutTchVideo()
{
    qInfo() << "enlargeVideo: slot_ZoomOutTchVideo.";
    ClassWidget::slot_ZoomOutTchVideo();
    enlargeVideo(false);
}

void TeacherClassWidget::enlargeVideo(bool zoomIn)
{
    // The own view has already changed by this point; without a roster just the announcement is
    // left out.
    if (m_userList == nullptr) {
        qInfo() << "enlargeVideo: userList is null.";
        return;
    }
    session().announceEnlargedVideo(zoomIn);
}

void TeacherClassWidget::slot_setEnableAudio(QString uid, bool enable)
{
    qInfo().noquote() << QStringLiteral("setEnableAudio, uid:%1, enable:%2").arg(uid).arg(enable ? 1 : 0);
    session().setMemberAudio(uid, enable);
}

// ---- roster checks ----

bool TeacherClassWidget::isAllStudentsCanPlayLocalVideo()
{
    // With no roster the answer is no, here and in the readiness checks below, so an unknown class
    // does not pass for one that is ready.
    if (m_userList == nullptr) {
        qWarning() << "userList is null.";
        return false;
    }
    return m_userList->isAllStudentsCanPlayLocalVideo();
}

bool TeacherClassWidget::isAllStudentsReadyForPlaying()
{
    if (m_userList == nullptr) {
        qWarning() << "userList is null.";
        return false;
    }
    return m_userList->isAllStudentsReadyForPlaying();
}

bool TeacherClassWidget::getVideoReadyForPlaying(const QString &uid)
{
    if (m_userList == nullptr) {
        qWarning() << "userList is null.";
        return false;
    }
    return m_userList->getVideoReadyForPlaying(uid);
}

void TeacherClassWidget::setVideoReadyForPlaying(const QString &uid, bool ready)
{
    if (m_userList == nullptr) {
        qWarning() << "userList is null.";
        return;
    }
    m_userList->setVideoReadyForPlaying(uid, ready);
}

void TeacherClassWidget::resetAllStudentsVideoReadyStatus()
{
    qInfo() << "resetAllStudentsVideoReadyStatus";
    if (m_userList == nullptr) {
        qWarning() << "userList is null.";
        return;
    }
    m_userList->resetAllStudentsVideoReadyStatus();
}

bool TeacherClassWidget::isClassMember(const QString &uid)
{
    return m_userList != nullptr && m_userList->contains(uid);
}

QRect TeacherClassWidget::videoTilesArea() const
{
    const QWidget *column = tileColumn();
    // A column that is hidden, itself or through a parent, gives an empty rectangle, which callers
    // can test with isEmpty().
    if (!column->isVisible())
        return QRect();
    // In screen coordinates: a column of 240 by 900 whose corner lies at (1600, 80) on the screen
    // gives exactly that corner and size, wherever the column sits inside the window.
    return QRect(column->mapToGlobal(QPoint(0, 0)), column->size());
}

// ---- teaching tools ----

void TeacherClassWidget::ShowToolbarDetailWidget(QWidget *widget)
{
    if (widget == nullptr)
        return;
    ElapsedTimeLog elapsed(QStringLiteral("OpenAudioWidget"),
        QStringLiteral("%1:%2").arg(QStringLiteral("TeacherClassWidget::ShowToolbarDetailWidget")).arg(395));
    // With no palette on show the tool takes the popup place itself; otherwise the palette takes
    // that place and the tool stands beside it. The tool is just moved here, not shown.
    if (m_colorPallet == nullptr || m_colorPallet->isHidden()) {
        widget->move(selection()->placePopup(widget));
    } else {
        // The palette moves first, because the tool's position is worked out from the palette's
        // new geometry.
        m_colorPallet->move(selection()->placePopup(m_colorPallet));
        const QRect palette = m_colorPallet->geometry();
        // Five pixels to the right, with the lower edges level. A palette at (100, 400) sized 200
        // by 300 and a tool 250 high give x = 100 + 200 + 5 = 305 and y = 400 + 300 - 250 = 450,
        // so both end at 700.
        widget->move(palette.x() + palette.width() + 5, palette.y() + palette.height() - widget->height());
    }
    elapsed.print();
}

void TeacherClassWidget::showToolWindow(QWidget *tool)
{
    // Placed before it is shown, so it does not appear at its old spot first, and raised so that
    // it lies above its sibling widgets.
    ShowToolbarDetailWidget(tool);
    tool->show();
    tool->raise();
}

void TeacherClassWidget::placeToolWindows()
{
    // A closed audio list still exists and is moved along while hidden, which does no harm:
    // showToolWindow() places it afresh on the next opening.
    for (QWidget *tool : {static_cast<QWidget *>(m_audioList), static_cast<QWidget *>(m_videoList.data()),
             static_cast<QWidget *>(m_planWidget.data())}) {
        if (tool != nullptr)
            ShowToolbarDetailWidget(tool);
    }
}

void TeacherClassWidget::slot_ColorPalletShowed()
{
    qInfo() << "slot_ColorPalletShowed";
    placeToolWindows();
}

void TeacherClassWidget::slot_ColorPalletHidden()
{
    qInfo() << "slot_ColorPalletHidden";
    placeToolWindows();
}

void TeacherClassWidget::resizeEvent(QResizeEvent *event)
{
    // The base class handles the new size first, and the tool windows are placed after it.
    ClassWidget::resizeEvent(event);
    placeToolWindows();
}

void TeacherClassWidget::slot_audio_btn_clicked(QPushButton *btn)
{
    ElapsedTimeLog elapsed(QStringLiteral("OpenAudioWidget"),
        QStringLiteral("%1:%2").arg(QStringLiteral("TeacherClassWidget::slot_audio_btn_clicked")).arg(366));
    qInfo() << "slot_audio_btn_clicked";
    enableOnlyTeachingBtn(btn);
    // Made on the first click and then kept for the life of this window, hidden between uses,
    // unlike the video and plan windows, which are made anew each time.
    if (m_audioList == nullptr) {
        m_audioList = new TeacherAudioListWidget(this);
        m_audioList->hide();
        connect(m_audioList, &TeacherAudioListWidget::signal_close, this, &TeacherClassWidget::slot_close_audio);
    }
    if (m_audioList->isHidden()) {
        const ClassMaterial &material = classInfo().material;
        m_audioList->setClassId(classId());
        // Bound again on each opening, so material that has changed and durations that have
        // arrived since the last time are picked up.
        m_audioList->bindData(material.mid, material.voices, m_audioDurations);
        showToolWindow(m_audioList);
    } else {
        // The buttons are not reset here: that is left to slot_close_audio(), which signal_close
        // runs, so closing from inside the list takes the same way.
        m_audioList->close();
    }
    elapsed.print();
}

void TeacherClassWidget::slot_close_audio()
{
    qInfo() << "slot_close_audio";
    resetTeachingBtns();
}

// Shared by the video and plan buttons: the first click builds, fills and shows the window, and a
// click while it exists closes it. Tool needs a constructor taking the parent and a signal_close;
// onClosed must clear the pointer and reset the buttons.
template<typename Tool, typename Setup>
void TeacherClassWidget::toggleToolWindow(
    QPointer<Tool> &tool, QPushButton *btn, Setup setup, void (TeacherClassWidget::*onClosed)())
{
    // The button state is left alone on this path, since onClosed resets it once the window
    // reports its closing.
    if (tool != nullptr) {
        tool->close();
        return;
    }
    enableOnlyTeachingBtn(btn);
    tool = new Tool(this);
    tool->setAttribute(Qt::WA_DeleteOnClose);
    // The window gets its data and its close connection before it is shown.
    setup(tool.data());
    connect(tool.data(), &Tool::signal_close, this, onClosed);
    showToolWindow(tool);
}

void TeacherClassWidget::slot_video_btn_clicked(QPushButton *btn)
{
    qInfo() << "slot_video_btn_clicked";
    toggleToolWindow(
        m_videoList, btn,
        [this](TeacherVideoListWidget *list) {
            // The callback holds the session pointer and not this window, so it stays valid for as
            // long as the session lives, and the session has to outlive the list.
            ClassSession *session = &this->session();
            list->setClassLink({&session->outbox(), [session](bool on) { session->setLocalAudio(on); }});
            list->bindData(classInfo(), classInfo().material.videos);
        },
        &TeacherClassWidget::slot_close_video);
}

void TeacherClassWidget::slot_close_video()
{
    qInfo() << "slot_close_video";
    // Qt deletes a window with WA_DeleteOnClose later, from the event loop, so the guarded pointer
    // would still be set for a moment. Cleared at once, it lets the next click build a new list
    // instead of closing the old one again.
    m_videoList = nullptr;
    resetTeachingBtns();
}

void TeacherClassWidget::slot_plan_btn_clicked(QPushButton *btn)
{
    qInfo() << "slot_plan_btn_clicked";
    toggleToolWindow(
        m_planWidget, btn,
        [this](TeacherTeachingPlanWidget *plan) { plan->setPlanUrl(classInfo().material.tch_mainurl); },
        &TeacherClassWidget::slot_close_plan);
}

void TeacherClassWidget::slot_close_plan()
{
    qInfo() << "slot_close_plan";
    m_planWidget = nullptr;
    resetTeachingBtns();
}

void TeacherClassWidget::slot_desktop_btn_clicked(QPushButton *btn)
{
    // Without an own tile in the list the click does nothing, and the buttons and the sharing flag
    // stay as they are.
    if (m_videoWidgets == nullptr || m_videoWidgets->getItemByUid(GlobalCurrentUser::uid()) == nullptr)
        return;
    if (!m_desktopSharing) {
        enableOnlyTeachingBtn(btn);
        SignalQueueMgr::instance()->signalScreenSharingStart();
        session().engine()->startScreenCapture(nullptr, QRect());
    } else {
        resetTeachingBtns();
        session().engine()->stopScreenCapture();
    }
    // This flag follows the clicks. The class is told separately, once the session reports that
    // the capture has started or stopped.
    m_desktopSharing = !m_desktopSharing;
}

// ---- screen capture and CPU ----

void TeacherClassWidget::sendSharing(int status, int width, int height)
{
    // Status 1 carries the captured size, and 0 goes with 0 by 0 for the end. No uid is given,
    // unlike for a newcomer in sendClassStateTo().
    session().announceSharing(status, width, height);
}

void TeacherClassWidget::slot_startScreenCapture(QSize size)
{
    qInfo("slot_startScreenCapture size(%d, %d)", size.width(), size.height());
    // Newcomers are told the same size.
    m_shareWidth = size.width();
    m_shareHeight = size.height();
    // The own tile stops cropping its picture while the screen is captured, and
    // slot_stopScreenCapture() turns cropping on again. With no own tile the announcement still
    // goes out.
    if (WidgetVideoItem *own
        = m_videoWidgets != nullptr ? m_videoWidgets->getItemByUid(GlobalCurrentUser::uid()) : nullptr)
        own->setVideoCrop(false);
    sendSharing(1, m_shareWidth, m_shareHeight);
}

void TeacherClassWidget::slot_stopScreenCapture()
{
    qInfo() << "slot_stopScreenCapture";
    if (WidgetVideoItem *own
        = m_videoWidgets != nullptr ? m_videoWidgets->getItemByUid(GlobalCurrentUser::uid()) : nullptr)
        own->setVideoCrop(true);
    // The stored size is not reset, as sendClassStateTo() reads it just while sharing is on and
    // the next start overwrites it.
    sendSharing(0, 0, 0);
}

void TeacherClassWidget::slot_onCpuResourceAlarm(uint value)
{
    // The flag is up just while the box is open: alarms in that time are dropped, and the first
    // one after the box is closed shows a new box.
    if (m_cpuAlarmShown)
        return;
    m_cpuAlarmShown = true;
    // The value is a plain number, so nothing from outside gets into this markup. The percent sign
    // after the font tag has no digit behind it and stays as text: 95 reads as 95%.
    const QString text = QStringLiteral("Your computer CPU utilization is up to <font style = 'font-size:15px; "
                                        "color:#EA001F;'>%1</font>%, please release cpu resources to avoid class "
                                        "problems.")
                             .arg(value);
    QPointer<TeacherClassWidget> alive(this);
    MessageBoxGate::warning(this, QStringLiteral("Waring!!!"), text, QMessageBox::Ok);
    // As in fallbackToPdf(), the window may be gone when the box returns, and then the flag must
    // not be written.
    if (!alive)
        return;
    m_cpuAlarmShown = false;
}
