// One running class without its widgets: the class state, the clocks, the transports' upkeep, the engine
// switch and every subscription of the class to the message dispatcher, the engine bus and the presence.
// The class window's components read it and follow its signals; it never reaches a widget.
#pragma once

#include "classroom/ClassArrival.h"
#include "classroom/ClassCapabilities.h"
#include "classroom/ClassMembers.h"
#include "classroom/ClassRole.h"
#include "classroom/ClassServices.h"
#include "classroom/ClassState.h"
#include "protocol/ChatMessage.h"
#include "protocol/ClassClickElement.h"
#include "protocol/ClassMaterialSwitch.h"
#include "protocol/ClassModelControl.h"
#include "protocol/DrawUnitData.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/EnlargeVideoPerson.h"
#include "protocol/ErasureData.h"
#include "protocol/FunctionControl.h"
#include "protocol/HighlightPerson.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/PrizeModelAwardControl.h"
#include "protocol/ProtocolEnterOrLeaveClass.h"
#include "protocol/ProtocolUserVideoMuted.h"
#include "protocol/RefreshApp.h"
#include "protocol/RequestDeivceInfo.h"
#include "protocol/ResponseDeviceInfo.h"
#include "protocol/SendSysMsg.h"
#include "protocol/SetVideoProfileMsg.h"
#include "protocol/SharingDesktop.h"
#include "protocol/SwitchDevice.h"
#include "protocol/VistrelHelpdeskEntity.h"
#include "protocol/WBTextData.h"
#include "protocol/dispatch/ClassInbox.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "rtc/ISDKEngine.h"
#include "session/UserList.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSize>
#include <QVector>

#include <memory>

class ClassBoards;
class ClassNewcomers;
class ClassChat;
class ClassEngineSwitch;
class ClassReceivedMessages;
class ClassTimers;
class ClassTransportUpkeep;

// Made by the classroom container with the role it chose and the services the class uses, before the
// windows that show it; lives on the GUI thread.
class ClassSession : public QObject
{
    Q_OBJECT
public:
    // A class lasts 25 minutes: its clock, its bar, its duration reports and the container's record.
    static constexpr int kClassSeconds = 1500;
    // At most this many leaves are held while the class's own link is down (one a member and source), and as
    // many presence leaves wait out their grace.
    static constexpr int kMaxHeldLeaves = 64;
    // A presence leave is shown this long after it came, unless the class's own link went down meanwhile: a
    // broker that stops sends every member's will to every other just before it closes their connections, and
    // those leaves tell of the broker, not of the members. 0: shown at once.
    static constexpr int kLeaveGraceMs = 1500;
    // A leave held while the class's own link was down is told this long after the link is back, unless its member
    // is heard again meanwhile: a member who stayed answers this side's announcement at once, and one cut off by the
    // same outage (a broker restart cuts everyone off) is back within her own reconnect delay and announces herself.
    static constexpr int kHeldLeaveGraceMs = 3500;
    // Both graces (0: leaves are shown at once).
    static void setLeaveGraceMsForTesting(int ms);

    ClassSession(ClassRole role, ClassServices services, QObject *parent = nullptr);
    ~ClassSession() override;

    ClassRole role() const { return m_role; }
    // What this side may do, from the role: the parts outside the session ask this, not the role.
    const ClassCapabilities &capabilities() const { return m_capabilities; }
    bool isStudent() const { return m_role == ClassRole::Student; }
    bool isTeacher() const { return m_role == ClassRole::Teacher; }

    // ---- The class's facts ------------------------------------------------------------------------------
    const QString &classId() const { return m_state.classId; }
    const ClassInfoEntity &classInfo() const { return m_state.classInfo; }
    ClassRunData *runData() const { return m_state.runData.get(); }
    // The material shown: 0 the PDF on the board, 1 the H5 courseware (materialTypeChanged).
    int materialType() const { return m_state.materialType; }
    bool showsCourseware() const { return m_state.materialType == 1; }
    // The teacher's page, 1-based, as last turned (currentPageChanged).
    int currentPage() const { return m_state.currentPage; }
    // The page a teacher re-entering the class left it on (the maker's record of the last class), 0 none.
    int pageToGoBackTo() const { return m_state.pageToGoBackTo; }
    // Teacher: the students may not turn pages. Student: the teacher let this student turn pages.
    bool pageTurnsLocked() const { return m_state.pageTurnsLocked; }
    bool pageTurnAllowed() const { return m_state.pageTurnAllowed; }
    // The teacher's desktop is shared; the teacher's video is enlarged over the material.
    bool sharingDesktop() const { return m_state.sharingDesktop; }
    bool teacherVideoEnlarged() const { return m_state.teacherVideoEnlarged; }
    // Whether the teacher is in the class's media channel, as the late count-down follows it.
    bool teacherArrived() const { return m_state.teacherArrived; }
    // The API server's address as looked up from here; empty before the answer or when the name does not resolve.
    const QString &apiHostAddress() const { return m_state.hostIpAddress; }
    // Server minus local clock (ms), and the server's clock by it.
    qint64 serverOffsetMs() const { return m_state.serverTimeOffsetMs; }
    qint64 serverNowMs() const { return nowMs() + m_state.serverTimeOffsetMs; }
    // The container's roster of the class; nullptr before the class starts and once the roster goes.
    UserList *roster() const { return m_roster; }
    // The class's boards take it as theirs too.
    void setRoster(UserList *roster);
    // Who is in the class and in what state; the session alone changes it (memberChanged).
    const ClassMembers &members() const { return *m_members; }
    // What the window shows of the media channel, for the member rows, which the tiles draw: the own join
    // (the engine's answer or its event) and the own tile out of the channel at the class leave; a member
    // the window shows in the channel (an engine join it took, its presence's catch-up, a teacher's column
    // attached again with the member in the channel) or gone from it.
    void setOwnInChannel(const QString &uid, bool in);
    void showMemberInChannel(const QString &uid, bool in);
    // The program's clock, which every decision of the class reads (epoch milliseconds).
    qint64 nowMs() const;
    // The services the class uses, as its maker handed them.
    SendAndReceiveMsg *dispatcher() const { return m_services.dispatcher(); }
    SDKProxy *engine() const { return m_services.engine(); }
    SDKEventsBus *engineEvents() const { return m_services.engineEvents(); }
    MqttImSdk *mqtt() const { return m_services.mqtt(); }
    AgoraIMRtmMgr *rtm() const { return m_services.rtm(); }
    TencentIMSdk *im() const { return m_services.im(); }
    HttpMgr *http() const { return m_services.http(); }
    TeacherApis *teacherApis() const { return m_services.teacherApis(); }
    StudentApis *studentApis() const { return m_services.studentApis(); }
    // What the class sends as this user; the session's commands and the parts it is handed to (the boards,
    // the chat, the class video's control) all send through it.
    const ClassOutbox &outbox() const { return m_outbox; }
    // What the class hears for the boards and the courseware view, which connect to it rather than to the
    // dispatcher: their drawing, page, trigger and cancel messages, relayed while the class is open. The class's
    // boards take the drawing messages themselves.
    ClassInbox &inbox() const { return *m_inbox; }
    // The class's chat: its lines, what this user says in it and the helpdesk report; it sends through the outbox.
    ClassChat &chat() const { return *m_chat; }
    // The class's boards (their units, keeping, catch-ups, roster, outbox and the class's drawing messages), which
    // the windows' canvases are handed to show.
    ClassBoards &boards() const { return *m_boards; }
    // What a member new in the class or back in it gets, and when.
    ClassNewcomers &newcomers() const { return *m_newcomers; }

    ClassTimers *timers() const { return m_timers.get(); }
    ClassTransportUpkeep *transportUpkeep() const { return m_upkeep.get(); }
    ClassEngineSwitch *engineSwitch() const { return m_engineSwitch.get(); }

    // The class's messages, engine events and presence; the window calls it once from its own init.
    void connectMessages();

    // What the maker knows of the class before it opens (the server offset, the page kept for a re-entry).
    void setArrival(const ClassArrival &arrival) { m_arrival = arrival; }
    const ClassArrival &arrival() const { return m_arrival; }
    // The class start's steps in their order around the window's own: the class record, run data and the
    // server's clock asked for (false for ids that are no decimal ids), the transports and the engine kind,
    // the recorders. The class opens on the courseware when its record has one, else on the board.
    bool openClass(const ClassInfoEntity &classInfo);
    void startTransports(const ClassInfoEntity &classInfo);
    void startRecorders();
    // Student: whether the API server's name resolves here, asked shortly after the window opens.
    void lookUpApiHost();
    // The roster goes: the IM transport's adapter of it goes too.
    void releaseRoster();
    // True for a non-empty id of decimal digits only: ids name topics, files and engine rooms.
    static bool isDecimalId(const QString &id);

    // The own microphone into the engine's channel or out of it; the engine's answer (0 done).
    int setLocalAudio(bool enabled);

    // ---- The class's steps, as the window and its parts take them ----------------------------------------
    // The clocks: the Beijing clock, the teacher's clock with its heartbeat, the student's late count-down.
    void startBeijingClock();
    void startTeacherClock();
    void stopHeartbeat();
    void startLateCountdown();
    // The teacher came into the media channel (the late count-down ends) or left it (it waits again).
    void teacherJoinedChannel();
    void teacherLeftChannel();
    // The own join of the media channel is done: an engine switch waiting for it goes on.
    void channelJoined();
    // The transports: every login ended at the class leave; a re-entry (the MQTT logout, then
    // reEnterRequested); the RTM and IM logins done; the IM transport the monitoring service chose.
    void logoutAll();
    void reEnterClass();
    void rtmLoggedIn(quint32 uid);
    void imLoggedIn();
    void switchImLogin(int sdkType);

    // ---- What the class shows, as the window's components change it ------------------------------------
    // The material now shown (the teacher's switch, or the student following one).
    void showMaterial(int type);
    // The class's page is `page`: a turn, or the page of the view shown after a switch. It is kept for a
    // re-entry unless a re-entry's own page is still to come back to.
    void pageShown(int page, bool keep);
    // The teacher locks or unlocks the students' page turns: told to every student in the channel, the
    // roster's bits follow.
    void lockPageTurns(bool locked);
    // Student: the teacher let this student turn pages, or took it back.
    void setPageTurnAllowed(bool allowed);
    // Student: the teacher's shared desktop shown or gone (the teacher's own follows announceSharing).
    void setSharingDesktop(bool sharing);
    // The teacher's video enlarged over the material or back in its tile.
    void setTeacherVideoEnlarged(bool enlarged);
    // The window left the class: nothing more goes out in its name.
    void closeClass() { m_state.classId.clear(); }
    // The class's run data is written out and closed (the window goes).
    void closeRunData();

    // ---- What the class sends -------------------------------------------------------------------------
    // Each packs its message for the open class, sends it through the dispatcher as this user (the praise
    // and the award as the roster's teacher) and keeps the roster's function bits in step with it.
    // This client entered (103) or left (104) the class; the entry also to one member alone.
    void announcePresence(bool entered);
    void announcePresenceTo(const QString &uid);
    // The teacher's class mode (410), to the class or to one member.
    void switchClassMode(int mode);
    void tellClassModeTo(const QString &uid, int mode);
    // The teacher's switches of a member (402): microphone, pen and courseware clicks to the member alone,
    // the camera to the class (on the own or a student's side only the roster's bit); the courseware clicks
    // have no bit.
    void setMemberAudio(const QString &uid, bool enable);
    void setMemberDraw(const QString &uid, bool enable);
    void setMemberTrigger(const QString &uid, bool enable);
    void setMemberVideo(const QString &uid, bool enable);
    // The teacher's page-turn permission, to the member alone (the roster's bit is the lock's own).
    void tellPageTurn(const QString &uid, bool allowed);
    // The roster's record of a member's switched-off function follows what this client learned without a
    // command of its own (the own pen as the teacher set it, a student's camera back, the microphones let
    // go at once); nothing is sent.
    void recordFunctionBit(const QString &uid, int bit, bool enable);
    // The functions a member has switched off, to it alone; nothing when none is.
    void tellDisabledFunctions(const Utility::UserInfo &member);
    // The own camera, told to the class (684).
    void announceOwnVideo(bool enabled);
    // The teacher's praise of a member (403) and award to students (405).
    void praise(const Utility::UserInfo &member);
    void giveAward(const QStringList &uids, int awardId);
    // The page shown of the material (301, to the class, or to one member) and the material type shown (685).
    // The only sender of the page; a newcomer or a student on another page is told without a turn.
    void turnPage(int toPage, const QString &materialId, const QString &toUid = QString());
    // The teacher turns the class to `page` (1-based): the class is told, then the page becomes the class's
    // page (pageShown) and the views follow currentPageChanged.
    void turnClassPage(int page, const QString &materialId, bool keep);
    void switchMaterial(int type);
    // The teacher's highlight of a member (404), the enlarged teacher video (411) and the shared desktop (401),
    // the last two to the class or to one member.
    void highlightMember(const QString &uid, int highlight);
    void announceEnlargedVideo(bool zoomIn, const QString &toUid = QString());
    void announceSharing(int status, int width, int height, const QString &toUid = QString());
    // The monitoring commands: an engine switch for the class, a notice, a refresh, a video profile or a
    // device request for a member, a device switch told to the class; this member's devices, to the asker.
    void orderEngineSwitch(int sdk);
    void sendSysMsg(const QString &uid, const QString &content);
    void sendRefresh(const QString &uid, int type, const QString &alertMsg);
    void sendVideoProfile(const QString &uid, int profile);
    void requestDeviceInfo(const QString &uid);
    void switchMemberDevice(const SwitchDevice &command);
    void answerDeviceInfo(const ResponseDeviceInfo &devices, const QString &toUid);
    // The result of the class's automatic device check, to the service (the send token, -1 refused).
    int reportDeviceCheck(bool result, int deviceType);

signals:
    // ---- The class's facts changed ---------------------------------------------------------------------
    void materialTypeChanged(int type);
    void currentPageChanged(int page);
    // The page to keep for this class and material for a re-entry (the maker keeps it for the program's run).
    void pageToKeepChanged(const QString &classId, int materialType, int page);

    // ---- The clocks (ClassTimers) --------------------------------------------------------------------
    // The Beijing clock's text; empty for the student, whose clock shows nothing.
    void beijingClockChanged(const QString &text);
    // The teacher's clock before the begin time ("This class will start in ..."), and once begun.
    void startCountdownChanged(const QString &text);
    void classClockStarted();
    // Seconds the class has run; nearEnd once the bar turns to its closing colour.
    void classProgressChanged(int seconds, bool nearEnd);
    // The student's class time is over.
    void studentClassOver();
    // Past the class length the teacher is told the class is over, once.
    void classFinishedNotice();
    // The late count-down on the teacher's tile: seconds left (shown or not), its text, a cancelled class.
    void teacherCountdownChanged(int seconds, bool shown);
    void teacherCountdownTextChanged(const QString &text);
    void teacherAlert(const QString &text);

    // ---- Received by the session's own parts ---------------------------------------------------------
    // A praise (403): first, when it is this user's, the teacher who gave it; then the praised member.
    void ownPraiseReceived(const QString &teacherUid);
    void memberPraised(const Utility::UserInfo &member);
    // A chat message arrived that the closed chat should flag.
    void messageWarned();
    // The engine switch: the switch ordered, a member's answer, and the students' cameras the teacher
    // switched off coming back before the teacher's own engine changes.
    void engineSwitched(int sdkType);
    void engineSwitchReplied(int uid, int code);
    void studentVideosRestoreRequested();
    // The own join of the engine channel, asked by the engine switch after a change of engine or key.
    void joinChannelRequested(const QString &channel, const QString &uid, const QString &channelKey);
    // A passing notice over the class window for some seconds, and a notice that waits for its button.
    void noticeRequested(const QString &text, int seconds);
    void alertRequested(const QString &text);
    // The container's roster is about to go: whoever holds it lets go.
    void rosterReleased();

    // ---- The class's messages, engine events and presence, as the dispatcher delivered them ----------
    void enterClassReceived(const ImMsgInfo &info, const ProtocolEnterOrLeaveClass &data); // 103
    void exitClassReceived(const ImMsgInfo &info, const ProtocolEnterOrLeaveClass &data); // 104
    void joinChannelReceived(const ImMsgInfo &info, const JoinChannelEntity &data); // 111, 113
    void sharingDesktopReceived(const ImMsgInfo &info, const SharingDesktop &data); // 401
    void functionControlReceived(const ImMsgInfo &info, const FunctionControl &data); // 402
    void highlightPersonReceived(const ImMsgInfo &info, const HighlightPerson &data); // 404
    void classModelControlReceived(const ImMsgInfo &info, const ClassModelControl &data); // 410
    void enlargeVideoReceived(const ImMsgInfo &info, const EnlargeVideoPerson &data); // 411
    void sendSysMsgReceived(const ImMsgInfo &info, const SendSysMsg &data); // 601
    void refreshAppReceived(const ImMsgInfo &info, const RefreshApp &data); // 602
    void requestDeviceInfoReceived(const ImMsgInfo &info, const RequestDeivceInfo &data); // 603
    void switchDeviceReceived(const ImMsgInfo &info, const SwitchDevice &data); // 605
    void setVideoProfileReceived(const ImMsgInfo &info, const SetVideoProfileMsg &data); // 606
    void materialSwitchReceived(const ImMsgInfo &info, const ClassMaterialSwitch &data); // 685
    void clickElementReceived(const ImMsgInfo &info, const ClassClickElement &data); // 702
    void videoLocalCapabilityReceived(const ImMsgInfo &info);
    void awardControlReceived(const ImMsgInfo &info, const PrizeModelAwardControl &data); // 405
    void videoMutedReceived(const ImMsgInfo &info, const ProtocolUserVideoMuted &data); // 684
    void studentDrawColorChanged(const QString &uid, double color);
    // The engine: the own join, a member's join and leave, the shared desktop's capture.
    void selfJoined(const QString &channelId, const QString &uid);
    void engineUserJoined(const QString &uid);
    void engineUserLeft(const QString &uid);
    void screenCaptureStarted(QSize size);
    void screenCaptureStopped();
    // The engine's view of the class: a member's camera, errors, volumes, bitrate, network quality.
    void engineUserVideoMuted(const QString &uid, bool muted);
    void engineError(AVSDK::SDKCore sdkType, int errCode, const QString &detail);
    void engineDeviceError(
        AVSDK::SDKCore sdkType, const QString &deviceId, int deviceType, int errCode, const QString &detail);
    void engineNetworkResumed();
    void cameraBusy();
    void userVolume(const QString &uid, int volume);
    void videoBitrate(int bitrate);
    void networkQuality(const QString &uid, int txQuality, int rxQuality);
    // The class presence over MQTT: a member announced, left or came back.
    void presenceAnnounced(const QString &uid);
    void presenceLeft(const QString &uid);
    void presenceJoined(const QString &uid);
    // A member whose presence leave was held while the class's own link was down is heard again: she is not shown
    // leaving, but she may have left and come back meanwhile (her own announcement then lost with the link), so she
    // may lack what the class holds. Emitted before the presence event that brought her back.
    void presenceBackAfterOutage(const QString &uid);
    // The class's topics are joined (at entry, and again after each reconnect).
    void classTopicsJoined();
    // The engines' CPU alarm.
    void cpuResourceAlarm(uint value);

    // ---- The container ----------------------------------------------------------------------------------
    // The MQTT logout of a re-entry is done: the container's owner makes the class again.
    void reEnterRequested();

private:
    // The session's own parts keep the class's record with it; the tests read it through their probe.
    friend class ClassTimers;
    friend class ClassTransportUpkeep;
    friend class ClassEngineSwitch;
    friend class ClassReceivedMessages;
    friend struct ClassProbe;
    ClassState &state() { return m_state; }

    // Another member's leave, from the engine or the class presence. While the class's own link is down it is
    // held: what this side hears then tells of its own outage, not of the others, and its tiles say nothing of
    // them leaving. A join of the same member from the same source meanwhile, or within kHeldLeaveGraceMs after the
    // link is back (the members still there answer this side's announcement then), takes it back; what is still
    // held after that is told, in the order heard. Leaving or re-entering the class drops it.
    enum class LeaveSource
    {
        Engine,
        Presence
    };
    void memberLeft(const QString &uid, LeaveSource source);
    void memberHeardAgain(const QString &uid, LeaveSource source);
    void tellHeldLeaves();
    // The link is back: the held leaves are told once their grace is over, those of members heard again meanwhile
    // not at all.
    void settleHeldLeaves();
    void holdLeave(const QString &uid, LeaveSource source);
    // A presence leave's grace is over: shown with the link up, held with it down.
    void settleLeave(const QString &uid, quint64 token);

    template<typename T> void sendToClass(const T &payload, int type);
    template<typename T> void sendTo(const QString &uid, const T &payload, int type);
    ProtocolEnterOrLeaveClass presence() const;
    // The class's server offset: the join's estimate, then the server's own answer. The program's copies
    // (the action and event logs' stamps, the class context) follow it.
    void setServerOffset(qint64 ms);

    ClassRole m_role;
    ClassCapabilities m_capabilities;
    ClassServices m_services;
    ClassState m_state;
    ClassOutbox m_outbox;
    std::unique_ptr<ClassInbox> m_inbox;
    ClassArrival m_arrival;
    UserList *m_roster = nullptr; // not owned
    std::unique_ptr<ClassTimers> m_timers;
    std::unique_ptr<ClassTransportUpkeep> m_upkeep;
    std::unique_ptr<ClassEngineSwitch> m_engineSwitch;
    std::unique_ptr<ClassReceivedMessages> m_received;
    std::unique_ptr<ClassMembers> m_members;
    std::unique_ptr<ClassChat> m_chat;
    QVector<QPair<QString, LeaveSource>> m_heldLeaves;
    QHash<QString, quint64> m_settlingLeaves; // uid: the token of its presence leave in its grace
    quint64 m_leaveTokens = 0;
    quint64 m_heldLeavesToken = 0; // of the grace the held leaves wait out
    // Last, so they go first (the newcomers, then the boards), while what they were handed is still there.
    std::unique_ptr<ClassBoards> m_boards;
    std::unique_ptr<ClassNewcomers> m_newcomers;
};
