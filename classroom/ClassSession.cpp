/*
 * Keeps the state of one class and stands between the signals of the dispatcher, the engine bus
 * and presence and the components of the class window. Most signals are relayed as they come, but
 * a member's leave is first weighed against the state of the class link, so an outage on this side
 * does not show the others as gone. The work is done by parts such as the timers, the transport
 * upkeep and the member rows, which the constructor makes and wires up. connectMessages() lets the
 * traffic in, and openClass() sets the class id that the outbox and the inbox read through
 * getters.
 */
#include "classroom/ClassSession.h"

#include "chat/ClassChat.h"
#include "classroom/ClassBoards.h"
#include "classroom/ClassEngineSwitch.h"
#include "classroom/ClassNewcomers.h"
#include "classroom/ClassReceivedMessages.h"
#include "classroom/ClassTimers.h"
#include "classroom/ClassTransportUpkeep.h"
#include "core/ActionLog.h"
#include "core/Clock.h"
#include "core/DottingLog.h"
#include "core/GlobalDataMgr.h"
#include "core/SignalQueueMgr.h"
#include "core/TextCut.h"
#include "device/CNsLookup.h"
#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/TeacherApis.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"
#include "session/AppContext.h"
#include "session/GlobalCurrentUser.h"
#include "session/MouthTimeUploader.h"
#include "session/UserListRoster.h"
#include "signal/MqttImSdk.h"

#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include <utility>

// The class id is not known yet, so the outbox and the inbox take getters instead of values and
// see whatever openClass() stores later.
ClassSession::ClassSession(ClassRole role, ClassServices services, QObject *parent)
    : QObject(parent)
    , m_role(role)
    , m_capabilities(ClassCapabilities::forRole(role))
    , m_services(std::move(services))
    , m_outbox({[this] { return dispatcher(); }, [this] { return m_state.classId; },
          [] { return GlobalCurrentUser::uid(); }})
    , m_inbox(std::make_unique<ClassInbox>(
          ClassInbox::Source {[this] { return dispatcher(); }, [this] { return m_state.classId; }}))
{
    // The parts read the state through the session, so it exists before they are made.
    m_timers = std::make_unique<ClassTimers>(*this);
    m_upkeep = std::make_unique<ClassTransportUpkeep>(*this);
    m_engineSwitch = std::make_unique<ClassEngineSwitch>(*this);
    m_received = std::make_unique<ClassReceivedMessages>(*this);
    m_members = std::make_unique<ClassMembers>(*this);
    connect(m_upkeep.get(), &ClassTransportUpkeep::classTopicsJoined, this, &ClassSession::classTopicsJoined);
    // Only the return of the link needs action. When it goes down nothing is done here, because
    // memberLeft() asks for the link state at each leave.
    connect(m_upkeep.get(), &ClassTransportUpkeep::classLinkChanged, this, [this](bool up) {
        if (up)
            settleHeldLeaves();
    });
    // The chat gets a getter for the roster because setRoster() comes later and releaseRoster()
    // sets it back to null.
    m_chat = std::make_unique<ClassChat>(
        m_outbox, isStudent() ? ClassChat::Side::Student : ClassChat::Side::Teacher, [this] { return m_roster; });

    // The member rows follow what the session relays, connected first so that every component reading a
    // row while it handles the same relay already sees the change.
    ClassMembers *members = m_members.get();
    connect(this, &ClassSession::selfJoined, this,
        [members](const QString &, const QString &uid) { members->setJoined(uid, true); });
    connect(this, &ClassSession::engineUserJoined, this, [members](const QString &uid) { members->engineJoined(uid); });
    connect(
        this, &ClassSession::engineUserLeft, this, [members](const QString &uid) { members->setJoined(uid, false); });
    connect(this, &ClassSession::presenceLeft, this, [members](const QString &uid) { members->leftByPresence(uid); });
    connect(this, &ClassSession::presenceJoined, this, [members](const QString &uid) { members->backByPresence(uid); });
    // An announcement counts for the row just as a presence join does: both show that the member
    // is there.
    connect(
        this, &ClassSession::presenceAnnounced, this, [members](const QString &uid) { members->backByPresence(uid); });
    // The signal says muted while the row keeps camera on, hence the negation.
    connect(this, &ClassSession::engineUserVideoMuted, this,
        [members](const QString &uid, bool muted) { members->setCameraOn(uid, !muted); });
    // A member's own word on its camera counts for the open class only.
    connect(this, &ClassSession::videoMutedReceived, this,
        [this, members](const ImMsgInfo &info, const ProtocolUserVideoMuted &muted) {
            if (muted.class_id == m_state.classId)
                members->setCameraOn(info.uid, muted.mute == 0);
        });
    connect(this, &ClassSession::functionControlReceived, this,
        [members](const ImMsgInfo &, const FunctionControl &control) { members->applyFunctionControl(control); });

    // The timers part only owns the timers. Their timeouts are wired here with the session as
    // context, so none is delivered once the session is gone.
    ClassTimers *timers = m_timers.get();
    connect(timers->lateCountdownTimer, &QTimer::timeout, this, [timers] { timers->updateDownCount(); });
    connect(timers->durationReportTimer, &QTimer::timeout, this, [timers] { timers->reportClassDuration(); });
    connect(timers->recordNowTimer, &QTimer::timeout, this, [timers] { timers->recordClassNowTime(); });
    connect(timers->teacherClockTimer, &QTimer::timeout, this, [timers] { timers->updateTchTime(); });
    connect(timers->studentClockTimer, &QTimer::timeout, this, [timers] { timers->updateStuTime(); });
    connect(&timers->beijingClockTimer, &QTimer::timeout, this, [timers] { timers->updateBeijingClock(); });
    // The dispatcher has already refused a notice that did not come from the service.
    connect(dispatcher(), &SendAndReceiveMsg::signal_receiveClassCancelMsg, this, [timers] { timers->classCancel(); });
    // Made after the relays to the member rows are connected, so a connection these two make to
    // the same relays runs after the row has changed.
    m_boards = std::make_unique<ClassBoards>(*this);
    m_newcomers = std::make_unique<ClassNewcomers>(*this);
}

ClassSession::~ClassSession() = default;

// Time comes from the clock service handed in, which lets a test set it. The server offset in the
// state is not added here.
qint64 ClassSession::nowMs() const
{
    return m_services.clock().nowMs();
}

// Checks length and characters, not the value. Twenty is the number of digits of the largest
// unsigned 64-bit number, 18446744073709551615.
bool ClassSession::isDecimalId(const QString &id)
{
    if (id.isEmpty() || id.size() > 20)
        return false;
    for (const QChar c : id) {
        // Compared with the ASCII digits because QChar::isDigit() also accepts the digits of other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// To be called once for a session: the connections are plain ones, so a second call would deliver
// each message twice.
void ClassSession::connectMessages()
{
    SendAndReceiveMsg *msg = dispatcher();
    // Only the failure of the message that entered the class is of interest here; other message
    // ids pass without a word.
    connect(msg, &SendAndReceiveMsg::signal_onMessageSendError, this, [this](const QString &msgId, int) {
        if (msgId == m_state.enterMessageId)
            qCritical() << "entermsg:slot_onMessageSendError";
    });
    // ClassReceivedMessages is no QObject, so its lambdas hang on the session as context. The
    // engine switch below is a receiver of its own.
    ClassReceivedMessages *received = m_received.get();
    connect(msg, &SendAndReceiveMsg::signal_receiveMessageWarn, this, [received] { received->messageWarn(); });
    connect(msg, &SendAndReceiveMsg::signal_receiveEncourageMsg, this,
        [received](const ImMsgInfo &info, const EncourageMessage &message) { received->encourage(info, message); });
    connect(msg, &SendAndReceiveMsg::signal_protocolVersion, this,
        [received](const ImMsgInfo &info, int version) { received->protocolVersion(info, version); });
    ClassEngineSwitch *engineSwitch = m_engineSwitch.get();
    connect(msg, &SendAndReceiveMsg::signal_receiveSdkSwitchCmd, engineSwitch, &ClassEngineSwitch::receiveCommand);
    connect(msg, &SendAndReceiveMsg::signal_receiveSdkSwitchReply, engineSwitch, &ClassEngineSwitch::receiveReply);
    connect(
        engineEvents(), &SDKEventsBus::signal_onReuqestChannelKey, engineSwitch, &ClassEngineSwitch::requestChannelKey);

    // What the class window's components follow, each once, in the order the dispatcher delivers it.
    connect(msg, &SendAndReceiveMsg::signal_receiveEnterClass, this, &ClassSession::enterClassReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveExitClass, this, &ClassSession::exitClassReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveJoinChannelMsg, this, &ClassSession::joinChannelReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveSharingDesktopMsg, this, &ClassSession::sharingDesktopReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveFunctionControl, this, &ClassSession::functionControlReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveHighlightPerson, this, &ClassSession::highlightPersonReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveClassModelControl, this, &ClassSession::classModelControlReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveEnlargeVideoMsg, this, &ClassSession::enlargeVideoReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveSendSysMsg, this, &ClassSession::sendSysMsgReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveRefreshApp, this, &ClassSession::refreshAppReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveRequestDeivceInfo, this, &ClassSession::requestDeviceInfoReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveSwitchDevice, this, &ClassSession::switchDeviceReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveSetVideoProfileMsg, this, &ClassSession::setVideoProfileReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveMaterialSwitchMsg, this, &ClassSession::materialSwitchReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveClickElementMsg, this, &ClassSession::clickElementReceived);
    connect(
        msg, &SendAndReceiveMsg::signal_receiveVideoLocalCapability, this, &ClassSession::videoLocalCapabilityReceived);
    connect(msg, &SendAndReceiveMsg::signal_updateStudentDrawColor, this, &ClassSession::studentDrawColorChanged);
    connect(msg, &SendAndReceiveMsg::signal_receiveAwardControl, this, &ClassSession::awardControlReceived);
    connect(msg, &SendAndReceiveMsg::signal_receiveVideoMuted, this, &ClassSession::videoMutedReceived);
    m_chat->connectMessages();
    // The boards' messages, after the session's own: what the session does with a message comes first.
    m_inbox->listen();

    SDKEventsBus *bus = engineEvents();
    connect(bus, &SDKEventsBus::signal_onSelfJoined, this, &ClassSession::selfJoined);
    // The held leave is dropped before the join is relayed. Otherwise settling the held leaves
    // could later take out a member who has just come back.
    connect(bus, &SDKEventsBus::signal_onUserJoined, this, [this](const QString &uid) {
        memberHeardAgain(uid, LeaveSource::Engine);
        emit engineUserJoined(uid);
    });
    // Not relayed directly: memberLeft() decides whether the leave is told now or held until the
    // class link is back.
    connect(bus, &SDKEventsBus::signal_onUserLeaved, this,
        [this](const QString &uid) { memberLeft(uid, LeaveSource::Engine); });
    connect(bus, &SDKEventsBus::signal_startScreenCapture, this, &ClassSession::screenCaptureStarted);
    connect(bus, &SDKEventsBus::signal_stopScreenCapture, this, &ClassSession::screenCaptureStopped);
    connect(bus, &SDKEventsBus::signal_UserMuteVideo, this, &ClassSession::engineUserVideoMuted);
    connect(bus, &SDKEventsBus::signal_onError, this, &ClassSession::engineError);
    connect(bus, &SDKEventsBus::signal_onDeviceError, this, &ClassSession::engineDeviceError);
    connect(bus, &SDKEventsBus::signal_onNetworkResume, this, &ClassSession::engineNetworkResumed);
    connect(bus, &SDKEventsBus::signal_onCamerUsedBusy, this, &ClassSession::cameraBusy);
    connect(bus, &SDKEventsBus::signal_onUserVolume, this, &ClassSession::userVolume);
    connect(bus, &SDKEventsBus::signal_onVideoBitrate, this, &ClassSession::videoBitrate);
    connect(bus, &SDKEventsBus::signal_onNetworkQuality, this, &ClassSession::networkQuality);

    MqttImSdk *presence = mqtt();
    // An announcement and a join both prove that the member is there, so both cancel a waiting
    // presence leave. For a leave held through an outage, presenceBackAfterOutage goes out before
    // the relay below.
    connect(presence, &MqttImSdk::signal_channelUserAnnounced, this, [this](const QString &uid) {
        memberHeardAgain(uid, LeaveSource::Presence);
        emit presenceAnnounced(uid);
    });
    connect(presence, &MqttImSdk::signal_channelUserLeaved, this,
        [this](const QString &uid) { memberLeft(uid, LeaveSource::Presence); });
    connect(presence, &MqttImSdk::signal_channelUserJoined, this, [this](const QString &uid) {
        memberHeardAgain(uid, LeaveSource::Presence);
        emit presenceJoined(uid);
    });

    connect(
        SignalQueueMgr::instance(), &SignalQueueMgr::signal_onCpuResourceAlarm, this, &ClassSession::cpuResourceAlarm);
}

// The two logs and the application context are given the offset as well as the state. Change it
// through this call, or their times drift apart from the class's.
void ClassSession::setServerOffset(qint64 ms)
{
    m_state.serverTimeOffsetMs = ms;
    ActionLog::instance()->setTimeOffset(ms);
    DottingLog::instance()->setTimeOffset(ms);
    AppContext::instance()->setTimeOffset(ms);
}

bool ClassSession::openClass(const ClassInfoEntity &classInfo)
{
    // Both ids are checked before anything is stored, so a refused class returns false and leaves
    // the state as it was.
    const QString ownUid = GlobalCurrentUser::uid();
    // The ids become MQTT topic levels, run-data names and engine rooms: anything else is refused.
    if (!isDecimalId(classInfo.class_id) || !isDecimalId(ownUid)) {
        qCritical().noquote() << QStringLiteral("Start Class refused: class id %1 or uid %2 is not a decimal id")
                                     .arg(classInfo.class_id, ownUid);
        return false;
    }
    m_state.classId = classInfo.class_id;
    m_state.classInfo = classInfo;
    m_state.teacherCame = false;
    // A student's boards from her last window of this class stay; anything else goes.
    m_boards->open(classInfo);
    m_inbox->listen();
    setServerOffset(m_arrival.serverOffsetMs);
    // Type 1 means the class has an animation course with an address, 0 that it has none. These
    // are the two values showMaterial() accepts.
    m_state.materialType = classInfo.material.animation_course.main_url.isEmpty() ? 0 : 1;
    m_boards->open(classInfo);
    // The first page needs no going back to.
    m_state.pageToGoBackTo = m_arrival.keptPage > 1 ? m_arrival.keptPage : 0;

    qInfo() << "open duration data";
    // The new record is constructed before the assignment destroys the old one. Without this close
    // both would be open at once, and on the same record when the same class is opened again.
    if (m_state.runData != nullptr)
        m_state.runData->close();
    m_state.runData = std::make_unique<ClassRunData>(m_state.classId, ownUid);

    if (classInfo.real_begin_time != 0) {
        m_state.realBeginTime = classInfo.real_begin_time;
        qInfo() << "classduration: StartClass nRealBeginTime: " << m_state.realBeginTime;
    }
    // The offset of the server's clock, which the class's clocks and reports follow from here on.
    if (!m_state.serverTimeReply) {
        // While a reply holder is kept, opening a class again sends no second request. Only
        // success is connected here, so until an answer comes the offset from the arrival data
        // stays in force.
        ClassTimers *timers = m_timers.get();
        m_state.serverTimeReply = teacherApis()->getServerTime(this);
        connect(m_state.serverTimeReply.data(), &EntityNetworkReplyHolder::signal_onSuccess, this,
            [timers](const QString &response) { timers->onServerTime(response); });
    }
    return true;
}

void ClassSession::startTransports(const ClassInfoEntity &classInfo)
{
    // Login, engine choice and the global data all use this validated type and not the raw one
    // from the class data.
    const int sdkType = AVSDK::toValidSDKCore(classInfo.rtc_sdk_info.rtc_sdk_type);
    QString tencentUserSig;
    // The signature is looked up whichever engine the class uses, because the login takes it in
    // either case. The first Tencent entry wins, and without one it stays empty.
    for (const RtcSdkInfo &entry : classInfo.rtc_sdk_info_list) {
        if (entry.rtc_sdk_type == AVSDK::kTencentKind) {
            tencentUserSig = entry.sig_key;
            break;
        }
    }
    m_upkeep->loginAll(sdkType, classInfo.rtc_sdk_info.rtm_token, tencentUserSig);

    SDKProxy *proxy = engine();
    // Anything that is not the Tencent kind runs on Agora. The media key belongs to the Tencent
    // branch; the other one sets an empty parameter so that the key of an earlier class does not
    // linger.
    if (sdkType == AVSDK::kTencentKind) {
        proxy->switchSDK(AVSDK::kTencentKind);
        GlobalDataMgr::instance()->setSdkParam(classInfo.rtc_sdk_info.media_key);
    } else {
        proxy->switchSDK(AVSDK::kAgoraKind);
        GlobalDataMgr::instance()->setSdkParam(QString());
    }
    GlobalDataMgr::instance()->setSdkType(sdkType);
}

// Needs openClass() first, since the class id comes from the state. The flush precedes the start
// so that what the uploader still holds is dealt with before it is given the new class.
void ClassSession::startRecorders()
{
    MouthTimeUploader::instance()->flush();
    MouthTimeUploader::instance()->start(m_state.classId, GlobalCurrentUser::uid().toInt());
}

void ClassSession::lookUpApiHost()
{
    // Tells whether the API server's name resolves here; the answer goes to the network checks.
    constexpr int kHostLookupDelayMs = 200;
    // With the session as context the timer does nothing if the session is gone by then. The
    // lookup is a child of the session and is destroyed with it at the latest.
    QTimer::singleShot(kHostLookupDelayMs, this, [this] {
        auto *lookup = new CNsLookup(this);
        // Connected before the lookup starts, so an early answer is not missed. An empty address
        // means the name gave none, and it is stored like any other.
        connect(lookup, &CNsLookup::signal_serverName, this, [this](const QString &address) {
            qInfo().noquote() << "Get domain ip address is" << (address.isEmpty() ? QStringLiteral("null") : address);
            m_state.hostIpAddress = address;
        });
        lookup->lookupHost(QUrl(getApiBaseUrl()).host());
    });
}

// The session does not delete the roster. It keeps the pointer for itself and the chat, and passes
// it to the boards.
void ClassSession::setRoster(UserList *roster)
{
    m_roster = roster;
    m_boards->setRoster(roster);
}

void ClassSession::releaseRoster()
{
    // The pointers are cleared before rosterReleased goes out, so whoever reacts to that signal
    // already finds no roster.
    m_roster = nullptr;
    m_boards->setRoster(nullptr);
    // The IM transport reads the roster through this adapter: it goes with the roster.
    if (m_state.imRoster) {
        // Deleted at once and not through deleteLater(), so no event handled in between can reach
        // the roster through the adapter.
        m_state.imRoster->release();
        delete m_state.imRoster.data();
    }
    emit rosterReleased();
}

void ClassSession::setOwnInChannel(const QString &uid, bool in)
{
    m_members->setJoined(uid, in);
}

void ClassSession::showMemberInChannel(const QString &uid, bool in)
{
    // Only the way in has a call of its own. The way out is the same change of the row as an
    // engine leave.
    if (in)
        m_members->shownInChannel(uid);
    else
        m_members->setJoined(uid, false);
}

void ClassSession::showMaterial(int type)
{
    // Another type is ignored, and the type already shown raises no signal. The state changes
    // before the signal, so a slot that reads it sees the new type.
    if (type != 0 && type != 1)
        return;
    qInfo() << "Switch class material type: " << type;
    if (type == m_state.materialType)
        return;
    m_state.materialType = type;
    emit materialTypeChanged(type);
}

// Showing a page with keep settles the matter of the page to go back to. With a kept page of 5,
// openClass() sets pageToGoBackTo to 5; pageShown(1, false) leaves it at 5, while pageShown(5,
// true) clears it to 0 and reports page 5 as the one to keep.
void ClassSession::pageShown(int page, bool keep)
{
    m_state.currentPage = page;
    if (keep) {
        m_state.pageToGoBackTo = 0;
        emit pageToKeepChanged(m_state.classId, m_state.materialType, page);
    }
    emit currentPageChanged(page);
}

void ClassSession::lockPageTurns(bool locked)
{
    // Stored even when there is no roster; the members' bits are then left alone.
    m_state.pageTurnsLocked = locked;
    const bool allowed = !locked;
    if (m_roster != nullptr) {
        for (const Utility::UserInfo &member : m_roster->getUserInfos()) {
            if (member.type == UserList::kTeacherType)
                continue;
            // Only a member in the channel is told, but the roster bit below is set for the absent
            // too, so it already matches the lock when they come. Teachers are skipped altogether.
            if (m_members->member(member.uid).joined)
                tellPageTurn(member.uid, allowed);
            m_roster->setFunctionBits(member.uid, FunctionControl::kTurnPage, allowed);
        }
    }
}

void ClassSession::setPageTurnAllowed(bool allowed)
{
    m_state.pageTurnAllowed = allowed;
}

void ClassSession::setSharingDesktop(bool sharing)
{
    m_state.sharingDesktop = sharing;
}

void ClassSession::setTeacherVideoEnlarged(bool enlarged)
{
    m_state.teacherVideoEnlarged = enlarged;
}

void ClassSession::startBeijingClock()
{
    m_timers->startBeijingClock();
}

void ClassSession::startTeacherClock()
{
    m_timers->startTeacherClock();
}

void ClassSession::stopHeartbeat()
{
    m_timers->stopHeartbeat();
}

void ClassSession::startLateCountdown()
{
    m_timers->startLateCountdown();
}

void ClassSession::teacherJoinedChannel()
{
    m_timers->teacherJoined();
}

void ClassSession::teacherLeftChannel()
{
    // Only the arrival flag falls; teacherCame is left as it is.
    m_state.teacherArrived = false;
}

void ClassSession::channelJoined()
{
    m_engineSwitch->selfJoined();
}

void ClassSession::logoutAll()
{
    // Cleared before the logout, because leaving the class oneself says nothing about the others.
    // Grace timers still running find no entry and do nothing.
    m_heldLeaves.clear();
    m_settlingLeaves.clear();
    m_upkeep->logoutAll();
}

void ClassSession::reEnterClass()
{
    // Dropped first, so when the link comes up again after the re-entry there are no leaves from
    // before it to settle.
    m_heldLeaves.clear();
    m_settlingLeaves.clear();
    m_upkeep->reEnterClass();
}

namespace {
// Variables and not constants because the test setter changes them. They are shared by all
// sessions of the program.
int g_leaveGraceMs = ClassSession::kLeaveGraceMs;
int g_heldLeaveGraceMs = ClassSession::kHeldLeaveGraceMs;
// Raising the retry delay or the short grace alone stops the build. Otherwise members still
// waiting to reconnect would be told as gone.
static_assert(ClassSession::kHeldLeaveGraceMs >= ClassSession::kLeaveGraceMs + ClassTransportUpkeep::kRetryDelayMs,
    "a member cut off by the same outage comes back within her reconnect delay");
} // namespace

// One value sets both graces. With 0, a presence leave is told at once while the link is up, and
// held leaves are told as soon as it is back; with the link down they are still held.
void ClassSession::setLeaveGraceMsForTesting(int ms)
{
    g_leaveGraceMs = ms;
    g_heldLeaveGraceMs = ms;
}

// Sorts a leave into three ways. The user's own goes out at once whatever the link does, and so
// does an engine leave while the link is up. With the link down the leave of another member is
// held, whatever its source. A presence leave with the link up waits for the grace, since the
// member may only be reconnecting.
void ClassSession::memberLeft(const QString &uid, LeaveSource source)
{
    const bool linkUp = m_upkeep->isClassLinkUp();
    if (uid == GlobalCurrentUser::uid() || (linkUp && (source == LeaveSource::Engine || g_leaveGraceMs <= 0))) {
        if (source == LeaveSource::Engine)
            emit engineUserLeft(uid);
        else
            emit presenceLeft(uid);
        return;
    }
    if (!linkUp) {
        holdLeave(uid, source);
        return;
    }
    // A presence leave with the link up waits out its grace; a flood of them beyond the bound is shown at once.
    if (!m_settlingLeaves.contains(uid) && m_settlingLeaves.size() >= kMaxHeldLeaves) {
        // A member already waiting never comes here, because her new leave replaces the entry and
        // does not make the table larger.
        emit presenceLeft(uid);
        return;
    }
    // Each leave gets a fresh token, which outdates the member's earlier timer. If she leaves with
    // token 7, is heard again and leaves with token 8, the timer of 7 finds 8 and does nothing, so
    // the second leave gets its full grace.
    const quint64 token = ++m_leaveTokens;
    m_settlingLeaves.insert(uid, token);
    QTimer::singleShot(g_leaveGraceMs, this, [this, uid, token] { settleLeave(uid, token); });
}

void ClassSession::settleLeave(const QString &uid, quint64 token)
{
    // A member heard in the meantime has no entry left, and one who left again has a newer token.
    // In both cases this timer is out of date.
    if (m_settlingLeaves.value(uid) != token)
        return;
    m_settlingLeaves.remove(uid);
    // The link may have gone down during the grace. The leave then proves nothing yet and joins
    // the held ones.
    if (m_upkeep->isClassLinkUp())
        emit presenceLeft(uid);
    else
        holdLeave(uid, LeaveSource::Presence);
}

void ClassSession::holdLeave(const QString &uid, LeaveSource source)
{
    // The source is part of the entry, so one member can have two leaves held, one from the engine
    // and one from presence. A repeat of the same pair adds nothing.
    const QPair<QString, LeaveSource> leave(uid, source);
    if (m_heldLeaves.contains(leave))
        return;
    // One a member and source, so a flood of leaves holds no more than the class has members (and a few ids).
    if (m_heldLeaves.size() >= kMaxHeldLeaves) {
        // A leave refused here is not told later either: when the link is back only the list is
        // gone through.
        qWarning().noquote() << QStringLiteral("the class link is down and %1 leaves are held: the leave of %2 is "
                                               "not held")
                                    .arg(kMaxHeldLeaves)
                                    .arg(leftWhole(uid, 32));
        return;
    }
    qInfo().noquote() << QStringLiteral("the class link is down: the %1 leave of %2 is held until it is back")
                             .arg(source == LeaveSource::Engine ? QStringLiteral("engine's")
                                                                : QStringLiteral("presence"))
                             .arg(leftWhole(uid, 32));
    m_heldLeaves.append(leave);
}

// Each source answers only for itself: being heard through presence does not cancel a held engine
// leave, nor the other way round. Only presence leaves wait in the settling table, so only
// presence clears it.
void ClassSession::memberHeardAgain(const QString &uid, LeaveSource source)
{
    if (source == LeaveSource::Presence)
        m_settlingLeaves.remove(uid);
    // Nothing removed means no leave was held for this source. A member who was merely within her
    // grace therefore raises no presenceBackAfterOutage.
    if (m_heldLeaves.removeAll(qMakePair(uid, source)) == 0)
        return;
    qInfo().noquote() << QStringLiteral("%1 is heard again after the class link was down: its leave is forgotten")
                             .arg(leftWhole(uid, 32));
    if (source == LeaveSource::Presence)
        emit presenceBackAfterOutage(uid);
}

void ClassSession::settleHeldLeaves()
{
    if (m_heldLeaves.isEmpty())
        return;
    // Without a grace the leaves are told within this call, before control returns to the event
    // loop.
    if (g_heldLeaveGraceMs <= 0) {
        tellHeldLeaves();
        return;
    }
    // What was heard while the link was down told of this side's outage; a member still there is heard again now
    // that it is back (its answer to this side's announcement, or its own announcement once it is back itself).
    qInfo().noquote() << QStringLiteral("the class link is back: %1 leaves held until their members are heard again "
                                        "or %2 ms have passed")
                             .arg(m_heldLeaves.size())
                             .arg(g_heldLeaveGraceMs);
    // Each return of the link starts the wait anew. If it is back with token 3, drops and is back
    // with token 4, the timer of 3 does nothing although the link is up, and only that of 4 tells
    // the leaves.
    const quint64 token = ++m_heldLeavesToken;
    QTimer::singleShot(g_heldLeaveGraceMs, this, [this, token] {
        // Down again meanwhile: they stay held for the next time it is back.
        if (token == m_heldLeavesToken && m_upkeep->isClassLinkUp())
            tellHeldLeaves();
    });
}

void ClassSession::tellHeldLeaves()
{
    // The list is emptied before the first signal. A slot that brings about another leave or a
    // logout then changes the member list and not the one being walked.
    const QVector<QPair<QString, LeaveSource>> held = std::exchange(m_heldLeaves, {});
    for (const auto &leave : held) {
        qInfo().noquote()
            << QStringLiteral("the class link is back: %1 left meanwhile").arg(leftWhole(leave.first, 32));
        // Told through the same signals as a live leave, in the order they were held, so the
        // member rows and the components need no second path.
        if (leave.second == LeaveSource::Engine)
            emit engineUserLeft(leave.first);
        else
            emit presenceLeft(leave.first);
    }
}

void ClassSession::rtmLoggedIn(quint32 uid)
{
    m_upkeep->rtmLoginSuccess(uid);
}

void ClassSession::imLoggedIn()
{
    m_upkeep->imLoginSuccess();
}

void ClassSession::switchImLogin(int sdkType)
{
    // Goes to the engine switch, unlike the two login results above, which belong to the transport
    // upkeep.
    m_engineSwitch->switchImLogin(sdkType);
}

void ClassSession::closeRunData()
{
    // The record is closed but stays in the state, so a check of runData for null still finds it
    // until openClass() puts a new one in its place.
    if (m_state.runData != nullptr)
        m_state.runData->close();
}
