/*
 * Builds the classroom window around one session and switches its content between a class mode and
 * an award mode. The constructor picks the role's windows and wires session signals to slots;
 * startClass then fills the roster, tells the dispatcher who belongs to the class and starts the
 * class window. Member arrivals and departures update the session first and the shown mode after
 * it. Both modes share the roster and the record of where each member's video is drawn. closeEvent
 * ends the class once, and the destructor takes the parts down in an order that keeps the session
 * alive longest.
 */
#include "classroom/WidgetClassRoom.h"

#include "classroom/ClassContainerCommands.h"
#include "classroom/ClassNewcomers.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassVideoSelection.h"
#include "classroom/ClassWidget.h"
#include "classroom/PrizeModelWidget.h"
#include "classroom/PrizemodelwidgetStu.h"
#include "classroom/StudentClassWidget.h"
#include "classroom/SupervisionClassWidget.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/WidgetTitleBar.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/EventRecord.h"
#include "core/SignalQueueMgr.h"
#include "core/TextCut.h"
#include "device/DeviceSettingInClassWidget.h"
#include "protocol/ProtocolEnterOrLeaveClass.h"
#include "rtc/AsyncMicphoneVolumnKeeper.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"
#include "session/AppContext.h"
#include "session/AppContext2.h"
#include "session/GlobalCurrentUser.h"
#include "session/Supervision.h"
#include "session/UserList.h"
#include "signal/MqttImSdk.h"
#include "ui_WidgetClassRoom.h"
#include "widgets/PopupPlacement.h"

#include <QCloseEvent>
#include <QtDebug>

#include <utility>

namespace {

QString address(const void *p)
{
    return QString::number(quintptr(p), 16);
}

// Written for a switch made here and for one received by command alike.
void writeModeEvent(const QString &classId, int mode)
{
    EventRecord(264, QStringLiteral("switch_class_mode"))
        .text(QStringLiteral("room"), classId)
        .number(QStringLiteral("mode"), mode)
        .write();
}

} // namespace

// The order of steps matters: the session comes before the windows that hold a reference to it,
// and both modes are added before setClassMode looks one up by type.
WidgetClassRoom::WidgetClassRoom(AnimationCoursewareView::Hooks courseware, QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::WidgetClassRoom>())
    , m_userList(new UserList)
{
    // An accepted close also deletes this object, so a pointer kept elsewhere goes stale after it.
    // A close that closeEvent ignores deletes nothing.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocus(Qt::OtherFocusReason);
    ui->setupUi(this);
    resize(1024, 710);

    // The one place the program's role chooses the class: the role window, its award mode, the teacher's steps
    // of the container and the title bar's looks. Everything after reads the role from the class window's session.
    const ClassRole role = isStudentRole() ? ClassRole::Student : ClassRole::Teacher;
    m_titleBar = new WidgetTitleBar(this, role, false);
    ui->layoutTitlebar->addWidget(m_titleBar);
    connect(m_titleBar, &WidgetTitleBar::signal_btnClose, this, &WidgetClassRoom::slot_closeWidget);

    m_deviceSettingWidget = new DeviceSettingInClassWidget(this);

    m_session = std::make_unique<ClassSession>(role, ClassServices::program());
    ClassSession *session = m_session.get();

    // A member shown again by its presence: the current mode shows it (the teacher's steps do more).
    m_teaching.memberShownAgain = [this](const QString &uid) { m_curClassMode->slot_onChannelUserJoined(uid); };
    qInfo() << "<classroom> create ClassWidget instance.";
    ClassWidget *window = nullptr;
    // The award mode is made once the class window is in place.
    std::function<WidgetClassMode *()> makeAwardMode;
    if (role == ClassRole::Teacher) {
        auto *teacher = new TeacherClassWidget(this, *session, courseware);
        window = teacher;
        makeAwardMode = [this, session] { return new PrizeModelWidget(*session, this); };
        teachClass(teacher);
    } else {
        // Supervision runs in the student role and differs by its class window; it gets the same
        // award mode as a student.
        window = isSupervision() ? new SupervisionClassWidget(this, *session, courseware)
                                 : new StudentClassWidget(this, *session, courseware);
        makeAwardMode = [this, session] { return new PrizemodelwidgetStu(*session, this); };
    }
    window->init();
    // The record of video views is kept in this container so that it outlives a mode change. The
    // class window reads it through this lookup and writes it through userVideoViewChanged; the
    // award mode writes it through its recorder.
    window->setVideoViewLookup([this](const QString &uid) { return getUserVideoWidget(uid); });
    connect(this, &WidgetClassRoom::signal_releaseUserList, window, &ClassWidget::slot_releaseUserList);
    connect(window, &ClassWidget::signal_joinVideoChannelSuccess, this, &WidgetClassRoom::slot_joinVideoChannelSuccess);
    connect(
        window, &ClassWidget::signal_joinVideoChannelSuccess, this, &WidgetClassRoom::signal_joinVideoChannelSuccess);
    connect(window, &ClassWidget::signal_openHomeTesting, this, &WidgetClassRoom::slot_onOpenHomeTesting);
    connect(window, &ClassWidget::windowRefreshRequested, this, &WidgetClassRoom::slot_updateWidget);
    connect(window, &ClassWidget::userVideoViewChanged, this, &WidgetClassRoom::setUserVideoWidget);
    connect(window, &ClassWidget::normalSizeRequested, this, [this] {
        // A fixed width sets minimum and maximum together, and the next line lifts the maximum
        // again. After the four lines the window has a minimum of 1024 x 710 and can still grow.
        setFixedWidth(1024);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(710);
        setMaximumHeight(QWIDGETSIZE_MAX);
        // Left maximised, the window would not take the position and size set next, so it goes
        // back to normal first.
        showNormal();
        move(150, 150);
        resize(1066, 720);
    });
    // Back to its normal size, the window puts an enlarged video back where it was.
    connect(m_titleBar, &WidgetTitleBar::signal_restored, window, &ClassWidget::slot_resetOriginVideoWidget);
    m_classWidget = window;
    ClassContainerCommands::Container container;
    container.window = this;
    // The commands get functions instead of values because the class id, the link and the flags
    // are filled in by startClass, long after this point.
    container.classId = [this] { return m_classId; };
    container.homeTestingUrl = [this] { return m_homeTestingUrl; };
    container.isCommented = [this] { return m_isCommented; };
    container.freeTry = [this] { return m_freeTry; };
    container.closingChanged = [this](bool closing) { emit signal_closingClassRoom(closing); };
    container.closed = [this] { emit signal_close(false); };
    container.homeTestingViewClosed = [this](const QString &classId) { slot_onHomeTestingViewClosed(classId); };
    m_commands = std::make_unique<ClassContainerCommands>(*session, std::move(container));
    addClassMode(window);

    WidgetClassMode *award = makeAwardMode();
    award->setVideoViewRecorder([this](const QString &uid, QWidget *view) { setUserVideoWidget(uid, view); });
    addClassMode(award);

    // Both modes were hidden when they were added; this shows the class window. There was no mode
    // before it, so no tiles are handed over.
    setClassMode(WidgetClassMode::kClassMode);

    connect(session, &ClassSession::reEnterRequested, this, &WidgetClassRoom::signal_reEnterRequested);
    connect(session, &ClassSession::pageToKeepChanged, this, &WidgetClassRoom::signal_pageToKeep);
    connect(session, &ClassSession::classModelControlReceived, this, &WidgetClassRoom::slot_receiveSwitchClassModel);
    connect(session, &ClassSession::sendSysMsgReceived, this, &WidgetClassRoom::slot_receiveSendSysMsg);
    connect(session, &ClassSession::refreshAppReceived, this, &WidgetClassRoom::slot_receiveRefreshApp);
    connect(session, &ClassSession::requestDeviceInfoReceived, this, &WidgetClassRoom::slot_receiveRequestDeivceInfo);
    connect(session, &ClassSession::switchDeviceReceived, this, &WidgetClassRoom::slot_receiveSwitchDevice);
    connect(session, &ClassSession::setVideoProfileReceived, this, &WidgetClassRoom::slot_receiveSetVideoProfileMsg);
    // Joins pass through a check of the member's presence, while departures go straight to the
    // slot that shows them.
    connect(session, &ClassSession::engineUserJoined, this, &WidgetClassRoom::slot_engineUserJoined);
    connect(session, &ClassSession::engineUserLeft, this, &WidgetClassRoom::slot_videoChannelSomeOneLeaved);
    connect(&session->members(), &ClassMembers::goneByPresence, this, &WidgetClassRoom::slot_goneByPresence);
    // What a newcomer gets is the session's to decide; the window says whom it shows and how.
    ClassNewcomers::Window newcomers;
    // These functions capture this container, which is why the destructor replaces them with empty
    // ones before anything is taken down.
    newcomers.hasMode = [this] { return m_curClassMode != nullptr; };
    newcomers.inClass = [this] { return isInClass(); };
    newcomers.isMember = [this](const QString &uid) { return isClassMember(uid); };
    newcomers.showAgain = [this](const QString &uid) { showMemberAgain(uid); };
    m_session->newcomers().setWindow(newcomers);
    qInfo("signalClassroomOpen");
}

// Runs inside the constructor before m_classWidget is set. The functions made here read the
// members when they are called, not now, so that is no problem as long as nothing calls them
// earlier.
void WidgetClassRoom::teachClass(TeacherClassWidget *teacher)
{
    ClassSession *session = m_session.get();
    // Replaces the plain version set by the constructor. The teacher's window does its extra steps
    // only while it is the shown mode; in the award mode the member is shown like any other that
    // joins.
    m_teaching.memberShownAgain = [this, teacher](const QString &uid) {
        if (m_curClassMode == m_classWidget)
            teacher->showMemberAgain(uid);
        else
            m_curClassMode->slot_onChannelUserJoined(uid);
    };
    m_teaching.modeSwitched = [session](int mode) { session->switchClassMode(mode); };
    // In the teacher's class a newcomer is also told the class's state and gets the shown board.
    ClassNewcomers::Teaching newcomers;
    newcomers.tellState = [this, teacher](const QString &uid) {
        sendClassModeTo(uid);
        teacher->sendClassStateTo(uid);
    };
    newcomers.boardShown = [teacher](bool courseware) { return teacher->showsBoardOf(courseware); };
    session->newcomers().setTeaching(newcomers);
}

void WidgetClassRoom::reEnterClass()
{
    m_session->reEnterClass();
}

QWidget *WidgetClassRoom::homeTestingWindow() const
{
    return m_commands->homeTestingWindow();
}

WidgetClassRoom::~WidgetClassRoom()
{
    // Every holder drops its pointer while the roster still exists; none can reach it afterwards.
    emit signal_releaseUserList();
    delete m_userList;
    m_userList = nullptr;
    // A container destroyed without closing leaves no class for the command check.
    if (!m_closed && !m_classId.isEmpty())
        m_session->dispatcher()->clearClassMembers();
    // The modes and their parts hold the session: they go before it does, and it asks nothing of them any more.
    m_session->newcomers().setWindow({});
    m_session->newcomers().setTeaching({});
    m_curClassMode = nullptr;
    m_classWidget = nullptr;
    // m_modes is emptied before the deletes, so a lookup made while a mode is being destroyed
    // finds no half-deleted one.
    const QVector<WidgetClassMode *> modes = std::exchange(m_modes, {});
    // Deleted by hand because QWidget removes its children only after this class's members are
    // gone, and m_session is one of them.
    qDeleteAll(modes);
    ui.reset();
}

// The id alone is not enough: it is kept after the class closes, so the context must also say that
// this class is still running.
bool WidgetClassRoom::isInClass() const
{
    return !m_classId.isEmpty() && AppContext::instance()->isInClassOf(m_classId);
}

// Puts the teacher first, the own student second and the others after them in the order of the
// class data. With students 5, 7, 9 and own uid 7 the roster is teacher, 7, 5, 9, and the current
// user's index is 1. In the teacher's program no student matches, so the given order stays.
void WidgetClassRoom::initUserList(const ClassInfoEntity &classInfo)
{
    if (!m_userList)
        return;
    // The same object is refilled, not replaced, because the class window keeps a pointer to it.
    m_userList->clear();

    Utility::UserInfo teacher;
    teacher.uid = classInfo.teacher.tid;
    teacher.name = classInfo.teacher.nickname;
    teacher.type = UserList::kTeacherType;
    teacher.avatar = classInfo.teacher.pic;
    teacher.praiseCount = 0;
    teacher.disabledFunctions = 0;
    teacher.penColor = classInfo.teacher.pen_color;
    // The own record is this program's, which reads the new message protocol, whichever role it has: the teacher's
    // own row would otherwise keep every stroke she sends in the old segments, twice the bytes, in every class.
    const QString ownUid = GlobalCurrentUser::uid();
    // The check for an empty own uid keeps a program without a user from matching a record that
    // has no id.
    if (!ownUid.isEmpty() && teacher.uid == ownUid)
        teacher.imProtocolVersion = 3;
    m_userList->append(teacher);
    m_userList->setTeacherIdx(0);

    QVector<Utility::UserInfo> others;
    for (const ClassUserInfo &student : classInfo.students) {
        // Each student starts from the default record: a reused one would hand the own
        // student's new-protocol version to every student listed after it.
        Utility::UserInfo info;
        info.uid = student.sid;
        info.name = student.nickname;
        info.type = UserList::kStudentType;
        info.avatar = student.pic;
        bool isNumber = false;
        // The count comes as text: "12" gives 12, while an empty or unreadable one gives 0.
        const int likes = student.like_num.toInt(&isNumber, 10);
        info.praiseCount = isNumber ? likes : 0;
        info.lastAwardSid = student.lastAwardsInfo.sid;
        info.lastAwardId = student.lastAwardsInfo.award_id;
        info.lastAwardTime = student.lastAwardsInfo.award_time;
        info.penColor = student.pen_color;
        info.paletteType = student.palette_type;
        if (!ownUid.isEmpty() && info.uid == ownUid) {
            info.imProtocolVersion = 3;
            m_userList->append(info);
            m_userList->setCurUserIdx(m_userList->size() - 1);
        } else {
            others.append(info);
        }
    }
    for (const Utility::UserInfo &info : others)
        m_userList->append(info);
}

// Stores the class data and the context first, since the steps after them read both. The roster
// must be complete before its uids go to the dispatcher and before the class window receives it.
void WidgetClassRoom::startClass(const ClassInfoEntity &classInfo, const ClassArrival &arrival)
{
    m_session->setArrival(arrival);
    m_classId = classInfo.class_id;
    m_fps = classInfo.fps;
    m_videoPlayMode = classInfo.video_play_mode;
    m_isCommented = classInfo.is_commented;
    bool isNumber = false;
    const int freeTry = classInfo.free_try.toInt(&isNumber, 10);
    m_freeTry = isNumber ? freeTry : 0;
    m_homeTestingUrl = classInfo.cmc;

    AppContext *context = AppContext::instance();
    const uint beginTime = classInfo.begin_time.toUInt(&isNumber, 10);
    context->setClassBeginTime(isNumber ? int(beginTime) : 0);
    context->setClassDuration(ClassSession::kClassSeconds);
    context->setCurClassId(m_classId);
    context->setInClass(true);

    initUserList(classInfo);
    // Commands that steer others are taken only from this class's teacher (or the service's own ids).
    QStringList members;
    for (const Utility::UserInfo &info : m_userList->getUserInfos())
        members << info.uid;
    // This list holds until clearClassMembers, which is called on closing, or by the destructor
    // when the window was never closed.
    m_session->dispatcher()->setClassMembers(m_classId, classInfo.teacher.tid, members,
        QStringList(classInfo.service_uids.cbegin(), classInfo.service_uids.cend()));

    // A restarted program enters this class again.
    SignalQueueMgr::instance()->signalClassroomStarted(m_classId);
    m_session->dispatcher()->setVideoLocalPlayCapability(m_videoPlayMode == 1 ? 1 : 0);

    if (m_classWidget != nullptr) {
        qInfo() << "$$$ :" << 42 << m_fps;
        AVSDK::VideoProfile profile;
        // The class's fps field is used as the profile number, not as a frame rate: -1 gives
        // profile 42, 30 gives profile 30, and the frame rate stays 15 either way.
        profile.profile = m_fps < 0 ? 42 : m_fps;
        profile.bitrate = 250000;
        profile.width = 320;
        profile.height = 240;
        profile.fps = 15;
        const int result = m_session->engine()->setVideoProfile(profile);
        // A refused profile is logged and recorded, but the class still starts.
        if (result != 0) {
            qCritical() << "setvideoProfile error, errCode:" << result;
            EventRecord(271, QStringLiteral("agora_rtc_error"))
                .text(QStringLiteral("room"), m_classId)
                .number(QStringLiteral("error_code"), result)
                .write();
        }
        qInfo() << "<classroom> start class, init ClassWidget";
        m_classWidget->startClass(m_userList, classInfo);
    }

    // The constructor has already entered this mode, so the call returns at once unless the mode
    // was changed before the class began.
    setClassMode(WidgetClassMode::kClassMode);
    m_titleBar->toggleMaximized();
}

// A new view replaces the one recorded earlier for the uid, so the record names the latest place.
void WidgetClassRoom::setUserVideoWidget(const QString &uid, QWidget *widget)
{
    m_uidVideoWidgets.insert(uid, widget);
}

// Gives null for a uid that was never recorded, so callers must check the result.
QWidget *WidgetClassRoom::getUserVideoWidget(const QString &uid) const
{
    return m_uidVideoWidgets.value(uid).data();
}

// Gives null for an unknown type, which can happen because a received command passes its type
// through setClassMode.
WidgetClassMode *WidgetClassRoom::mode(int modeType) const
{
    for (WidgetClassMode *candidate : m_modes) {
        if (candidate->modeType() == modeType)
            return candidate;
    }
    return nullptr;
}

// Registers the mode and leaves it hidden; changeMode is what shows it. Null and a mode already in
// the list are ignored.
void WidgetClassRoom::addClassMode(WidgetClassMode *mode)
{
    if (mode == nullptr) {
        qWarning() << "you attempt to add a NULL obj!";
        return;
    }
    if (m_modes.contains(mode))
        return;
    qInfo().noquote() << QStringLiteral("<classroom> add class mode:") + mode->modeName() + QStringLiteral(" ptr:")
            + address(mode);
    mode->hide();
    m_modes.append(mode);
    watchMode(mode);
}

// May run more than once for the same mode, as the unique connections drop repeats. That works for
// member functions but not for lambdas, so keep slots here.
void WidgetClassRoom::watchMode(WidgetClassMode *mode)
{
    connect(mode, &WidgetClassMode::switchModeRequested, this, &WidgetClassRoom::slot_switchMode, Qt::UniqueConnection);
    connect(mode, &WidgetClassMode::deviceSettingRequested, this, &WidgetClassRoom::slot_showDeviceSettingInClass,
        Qt::UniqueConnection);
}

// Asking for the mode already shown does nothing, and an unknown type is logged and leaves the
// current mode in place.
void WidgetClassRoom::setClassMode(int modeType)
{
    if (m_curClassMode != nullptr && m_curClassMode->modeType() == modeType)
        return;
    WidgetClassMode *next = mode(modeType);
    if (next == nullptr) {
        qCritical().noquote() << QStringLiteral("Can not find modeType(%1)'s mode object.)").arg(modeType);
        return;
    }
    changeMode(next);
    // The H5 courseware's refresh after a mode change arrives with the container's commands.
}

// Leaves the old mode fully before entering the next, then passes the old mode's tiles on. With no
// old mode, enterMode receives null and has to cope with it.
bool WidgetClassRoom::changeMode(WidgetClassMode *next)
{
    if (next == nullptr)
        return false;
    WidgetVideoItemList *tiles = nullptr;
    if (m_curClassMode == nullptr) {
        qInfo().noquote() << QStringLiteral("initialize to %1").arg(next->modeName());
    } else {
        WidgetClassMode *old = m_curClassMode;
        qInfo().noquote()
            << QStringLiteral("<classroom> chage mode from %1 to %2").arg(old->modeName(), next->modeName());
        // Taking a widget out of the layout does not hide it, so hide() has to follow.
        ui->layoutContent->removeWidget(old);
        old->exitMode();
        old->hide();
        qInfo().noquote() << QStringLiteral("<classroom> exit and hide mode:") + old->modeName()
                + QStringLiteral(" ptr:") + address(old);
        tiles = old->getVideoItemList();
        next->clearFocus();
    }
    // Set before the steps below, so anything they call back into this container already sees the
    // new mode.
    m_curClassMode = next;
    // Before the class starts there are no tiles to look at.
    WidgetVideoItemList *classTiles = m_classWidget != nullptr ? m_classWidget->getVideoItemList() : nullptr;
    if (classTiles != nullptr && classTiles->count() > 0) {
        qInfo() << "enlargeVideo: checkEnlargeVideoBeforePrizeMode.";
        // Done before enterMode, while the tiles have not yet been handed to the next mode.
        m_classWidget->selection()->checkEnlargeVideoBeforePrizeMode(next->modeType());
    }
    next->enterMode(tiles);
    // Into the layout first: taking the mode into the content area re-parents it, which would hide it again.
    ui->layoutContent->addWidget(next);
    next->show();
    qInfo().noquote() << QStringLiteral("<classroom> enter and show mode:") + next->modeName() + QStringLiteral(" ptr:")
            + address(next);
    // setClassMode passes modes from the list, so this matters for a mode given to changeMode
    // directly.
    if (!m_modes.contains(next)) {
        m_modes.append(next);
        watchMode(next);
    }
    return true;
}

void WidgetClassRoom::sendEnterorLeaveMsg(bool bEnterMsg)
{
    m_session->announcePresence(bEnterMsg);
}

// The session marks the member as in the channel before the mode shows it, so the mode can read
// the new state. The newcomer's follow-up comes last, once the member is on screen.
void WidgetClassRoom::slot_videoChannelSomeOneJoined(QString uid)
{
    if (m_curClassMode == nullptr) {
        qCritical() << "curClassMode is null.";
        return;
    }
    qInfo().noquote() << QStringLiteral("%1 joined.").arg(leftWhole(uid, 64));
    m_session->showMemberInChannel(uid, true);
    m_curClassMode->slot_onChannelUserJoined(uid);
    m_session->newcomers().memberInChannel(uid);
}

// Needs a current mode; there is no check for null here.
void WidgetClassRoom::sendClassModeTo(const QString &uid)
{
    m_session->tellClassModeTo(uid, m_curClassMode->modeType());
}

// The own uid is left out on purpose: the answer is used for other people's arrivals and
// departures, and the own record is in the roster too.
bool WidgetClassRoom::isClassMember(const QString &uid) const
{
    return m_userList != nullptr && uid != GlobalCurrentUser::uid() && m_userList->contains(uid);
}

MemberPacer &WidgetClassRoom::presenceCatchUps()
{
    return m_session->newcomers().pacer();
}

// The newcomers part calls this through showAgain, so unlike slot_videoChannelSomeOneJoined it
// does not report the member back to them.
void WidgetClassRoom::showMemberAgain(const QString &uid)
{
    qInfo().noquote() << QStringLiteral("%1 joined.").arg(uid);
    m_session->showMemberInChannel(uid, true);
    m_teaching.memberShownAgain(uid);
}

// Reached both from the media channel and from presence, so the same departure can arrive twice;
// the modes must accept a second leave for a uid.
void WidgetClassRoom::slot_videoChannelSomeOneLeaved(QString uid)
{
    if (m_curClassMode == nullptr) {
        qCritical() << "curClassMode is NULL";
        return;
    }
    qInfo().noquote() << QStringLiteral("%1 leaved.").arg(uid);
    m_session->showMemberInChannel(uid, false);
    m_curClassMode->slot_onChannelUserLeaved(uid);
}

void WidgetClassRoom::slot_goneByPresence(const QString &uid)
{
    // A program that ends or dies may never tell the media channel (the stand-in engine has no channel
    // between programs; a media server notices a silent member only after its time-out), but its class
    // presence says so at once: the member is shown as gone now.
    if (isClassMember(uid))
        slot_videoChannelSomeOneLeaved(uid);
}

void WidgetClassRoom::slot_engineUserJoined(const QString &uid)
{
    // A media channel may still announce a member that has already said it left (its media set up as it
    // went): only its presence brings it back.
    if (m_session->members().isGoneByPresence(uid)) {
        qInfo().noquote()
            << QStringLiteral("%1 joined the media channel after leaving the class; not shown").arg(leftWhole(uid, 64));
        return;
    }
    slot_videoChannelSomeOneJoined(uid);
}

void WidgetClassRoom::slot_joinVideoChannelSuccess(QString channelId, QString uid)
{
    Q_UNUSED(channelId)
    Q_UNUSED(uid)
    AsyncMicphoneVolumnKeeper *keeper = AsyncMicphoneVolumnKeeper::instance();
    // The keeper is started when the automatic gain control is off. The call is queued and runs in
    // the keeper's own thread; the slot is found by name, so renaming it fails at run time, not at
    // compile time.
    if (!AppContext2::instance()->isMicAgcEnabled() && keeper != nullptr) {
        QMetaObject::invokeMethod(keeper, "SlotStartKeep", Qt::QueuedConnection);
        qInfo() << "BeginKeepMicphoneVolumn";
    }
}

void WidgetClassRoom::slot_switchMode(int mode)
{
    // Choosing the mode already shown sends no command and writes no log entry.
    if (m_curClassMode != nullptr && m_curClassMode->modeType() == mode)
        return;
    m_modeSwitched = true;
    setClassMode(mode);
    // Tells the rest of the class when this is the teacher's window. slot_receiveSwitchClassModel
    // leaves this step out, so a received command is not sent on again.
    m_teaching.modeSwitched(mode);
    const QString shown = m_curClassMode != nullptr ? m_curClassMode->modeName() : QString();
    ActionLog::instance()->actionClick(
        QStringLiteral("click_switch_classMode"), QStringLiteral("{modeName:%1}").arg(shown));
    // Records the type that was asked for, while the click entry above names the mode shown after
    // the attempt.
    writeModeEvent(m_classId, mode);
}

void WidgetClassRoom::slot_receiveSwitchClassModel(const ImMsgInfo &info, const ClassModelControl &protocol)
{
    Q_UNUSED(info)
    qInfo() << "slot_receiveSwitchClassModel";
    m_modeSwitched = true;
    setClassMode(protocol.type);
    writeModeEvent(m_classId, protocol.type);
}

void WidgetClassRoom::slot_showDeviceSettingInClass()
{
    if (m_deviceSettingWidget == nullptr)
        return;
    // Placed before it is shown, so it does not appear at an old position and then jump.
    PopupPlacement::centreOverWindow(m_deviceSettingWidget, this);
    m_deviceSettingWidget->show();
    m_deviceSettingWidget->raise();
}

void WidgetClassRoom::slot_closeWidget()
{
    m_commands->closeWithConfirmation();
}

// Closes without the question that slot_closeWidget asks: close() from the program goes straight
// to the teardown in closeEvent.
void WidgetClassRoom::slot_review_closed()
{
    qInfo() << "slot_review_closed";
    close();
}

void WidgetClassRoom::slot_updateWidget()
{
    m_commands->updateWidget();
}

// Like the slots after it, hands the session's command to m_commands unchanged, so how a command
// is carried out is decided there.
void WidgetClassRoom::slot_receiveSendSysMsg(const ImMsgInfo &info, const SendSysMsg &data)
{
    m_commands->sysMsg(info, data);
}

void WidgetClassRoom::slot_receiveRefreshApp(const ImMsgInfo &info, const RefreshApp &data)
{
    m_commands->refreshApp(info, data);
}

void WidgetClassRoom::slot_receiveRequestDeivceInfo(const ImMsgInfo &info, const RequestDeivceInfo &data)
{
    m_commands->requestDeviceInfo(info, data);
}

void WidgetClassRoom::slot_receiveSwitchDevice(const ImMsgInfo &info, const SwitchDevice &data)
{
    m_commands->switchDevice(info, data);
}

void WidgetClassRoom::slot_receiveSetVideoProfileMsg(const ImMsgInfo &info, const SetVideoProfileMsg &data)
{
    m_commands->setVideoProfile(info, data);
}

void WidgetClassRoom::slot_onOpenHomeTesting()
{
    m_commands->openHomeTesting();
}

void WidgetClassRoom::slot_onHomeTestingViewClosed(QString id)
{
    Q_UNUSED(id)
    m_commands->homeTestingClosed();
}

// A close by the window manager runs through here twice: the first event is spontaneous, so it is
// ignored and the question is queued; after a yes the program's own close() arrives, which is not
// spontaneous, and ends the class.
void WidgetClassRoom::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous() && !m_closed) {
        // The window manager's close (Alt+F4, its frame's button) asks what the title bar's × asks; a yes
        // closes the window again from the program.
        event->ignore();
        qInfo() << "the window manager asks to close the class window: the close button's question";
        // Queued so that the question opens after this event has been dealt with, not in the
        // middle of it.
        QMetaObject::invokeMethod(
            this, [this] { slot_closeWidget(); }, Qt::QueuedConnection);
        return;
    }
    if (!m_closed) {
        // Set at the start, so a further close event skips the teardown and the destructor knows
        // the dispatcher's members are dealt with here.
        m_closed = true;
        m_session->newcomers().clear();
        // The leave message goes out before the class state and the dispatcher's members are
        // cleared below, while the class is still known.
        sendEnterorLeaveMsg(false);
        AsyncMicphoneVolumnKeeper *keeper = AsyncMicphoneVolumnKeeper::instance();
        // Stopped whether or not it was started: slot_joinVideoChannelSuccess skips the start when
        // gain control is on, but no record of that is kept.
        if (keeper != nullptr) {
            QMetaObject::invokeMethod(keeper, "SlotStopKeep", Qt::QueuedConnection);
            qInfo() << "EndKeepMicphoneVolumn";
        }
        AppContext::instance()->resetClassState();
        // Hidden modes are ended as well as the shown one, since both were built in the
        // constructor.
        for (WidgetClassMode *mode : m_modes)
            mode->destoryMode();
        m_session->dispatcher()->clearClassMembers();
        // The counterpart of signalClassroomStarted in startClass.
        SignalQueueMgr::instance()->signalClassroomClose();
    }
    BaseMainWidget::closeEvent(event);
}
