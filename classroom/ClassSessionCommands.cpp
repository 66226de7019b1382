// What the class sends: the session's commands, each one message of this user through the dispatcher.
#include "classroom/ClassSession.h"

#include "core/BuiltinSettings.h"
#include "protocol/DeviceDetectResult.h"
#include "protocol/EncourageMessage.h"
#include "protocol/MessageTypes.h"
#include "protocol/ProtocolSdkSwitchCmd.h"
#include "protocol/TurnToPageData.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"

#include <QtDebug>

namespace {

// Builds the one payload shared by all the member switches. The type is a single function's bit or
// several bits combined, and the flag goes out as 1 or 0, so one message can only switch all of
// its bits the same way.
FunctionControl control(const QString &classId, const QString &uid, bool enable, int type)
{
    FunctionControl data;
    data.classid = classId;
    data.type = type;
    data.uid = uid;
    data.enabled = enable ? 1 : 0;
    return data;
}

} // namespace

// Changes only the engine: no message is sent and neither the roster's bit nor the member's
// microphone state follows, so a caller that needs those in step has to see to them.
int ClassSession::setLocalAudio(bool enabled)
{
    return engine()->enableLocalAudio(enabled);
}

// Both send templates are defined in this source file, not in the header, so they are instantiated
// for the payload types used here. A call from another source file with a new payload type would
// compile but fail to link.
template<typename T> void ClassSession::sendToClass(const T &payload, int type)
{
    m_outbox.toClass(payload, type);
}

template<typename T> void ClassSession::sendTo(const QString &uid, const T &payload, int type)
{
    m_outbox.toMember(uid, payload, type);
}

void ClassSession::recordFunctionBit(const QString &uid, int bit, bool enable)
{
    // The roster is absent before the class starts and after it is released. The member record is
    // then left untouched as well, not just the bit.
    if (m_roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    m_members->keep(uid);
    m_roster->setFunctionBits(uid, bit, enable);
}

// Entering and leaving carry the same payload; only the message type tells them apart. It is
// filled from the class state at each call, so a leave has to be announced before closeClass()
// empties the class id.
ProtocolEnterOrLeaveClass ClassSession::presence() const
{
    ProtocolEnterOrLeaveClass presence;
    presence.classid = m_state.classId;
    // Every role other than student is reported as "13", not the teacher alone.
    presence.source = isStudent() ? QStringLiteral("12") : QStringLiteral("13");
    presence.clientVersion = appVersion();
    // The record's play mode is narrowed to a flag: mode 1 gives 1, while 0, 2 or any other value
    // gives 0.
    presence.video_local_play_capability = m_state.classInfo.video_play_mode == 1 ? 1 : 0;
    presence.award_version = 3;
    presence.supportAnimation = 1;
    return presence;
}

void ClassSession::announcePresence(bool entered)
{
    qInfo("entermsg:sendEnterorLeaveMsg bEnterMsg:%d", entered ? 1 : 0);
    sendToClass(presence(), entered ? MessageType::EnterClass : MessageType::ExitClass);
}

void ClassSession::announcePresenceTo(const QString &uid)
{
    sendTo(uid, presence(), MessageType::EnterClass);
}

void ClassSession::switchClassMode(int mode)
{
    ClassModelControl control;
    control.type = mode;
    control.classid = m_state.classId;
    sendToClass(control, MessageType::ClassMode);
}

void ClassSession::tellClassModeTo(const QString &uid, int mode)
{
    ClassModelControl control;
    control.type = mode;
    control.classid = m_state.classId;
    sendTo(uid, control, MessageType::ClassMode);
}

void ClassSession::setMemberAudio(const QString &uid, bool enable)
{
    // This command does not depend on the roster: without one the message still goes out and the
    // microphone state still changes, and only the roster's bit is skipped with a warning.
    sendTo(uid, control(m_state.classId, uid, enable, FunctionControl::kMicrophone), MessageType::FunctionControl);
    recordFunctionBit(uid, FunctionControl::kMicrophone, enable);
    m_members->setMicrophoneOn(uid, enable);
}

void ClassSession::setMemberDraw(const QString &uid, bool enable)
{
    // Checked before sending, so that without a roster the member is not told of a pen change that
    // the roster could not record.
    if (m_roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    sendTo(uid, control(m_state.classId, uid, enable, FunctionControl::kDraw), MessageType::FunctionControl);
    recordFunctionBit(uid, FunctionControl::kDraw, enable);
    m_members->setPenAllowed(uid, enable);
}

void ClassSession::setMemberTrigger(const QString &uid, bool enable)
{
    if (m_roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    sendTo(uid, control(m_state.classId, uid, enable, FunctionControl::kClickCourseware), MessageType::FunctionControl);
    // The members' record is the only place on this side where the click permission is kept by
    // this command.
    m_members->setClicksAllowed(uid, enable);
}

void ClassSession::setMemberVideo(const QString &uid, bool enable)
{
    // Only the teacher switches another member's camera; the own camera is told by announceOwnVideo.
    if (isTeacher() && uid != GlobalCurrentUser::uid()) {
        // The roster is required only on the path that sends. For the own camera, or on a
        // student's side, a missing roster costs just the bit and the camera state below is still
        // updated.
        if (m_roster == nullptr) {
            qWarning() << "userList is nullptr";
            return;
        }
        sendToClass(control(m_state.classId, uid, enable, FunctionControl::kCameraVideo), MessageType::FunctionControl);
    }
    recordFunctionBit(uid, FunctionControl::kCameraVideo, enable);
    m_members->setCameraOn(uid, enable);
}

void ClassSession::tellPageTurn(const QString &uid, bool allowed)
{
    // Nothing is recorded here, so repeating it to a member who was already told changes no state
    // on this side.
    sendTo(uid, control(m_state.classId, uid, allowed, FunctionControl::kTurnPage), MessageType::FunctionControl);
}

void ClassSession::tellDisabledFunctions(const Utility::UserInfo &member)
{
    if (member.type != UserList::kStudentType || member.disabledFunctions == 0)
        return;
    // The whole mask travels as the type with enabled 0, so one message covers everything switched
    // off: with bits 2 and 8 off, the member gets type 10.
    sendTo(member.uid, control(m_state.classId, member.uid, false, member.disabledFunctions),
        MessageType::FunctionControl);
}

void ClassSession::announceOwnVideo(bool enabled)
{
    ProtocolUserVideoMuted muted;
    muted.class_id = m_state.classId;
    // The message speaks of muting, the parameter of enabling, so the value is inverted: an
    // enabled camera sends 0.
    muted.mute = enabled ? 0 : 1;
    sendToClass(muted, MessageType::UserVideoMuted);
    m_members->setCameraOn(GlobalCurrentUser::uid(), enabled);
}

void ClassSession::praise(const Utility::UserInfo &member)
{
    if (m_roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    EncourageMessage data;
    data.classid = m_state.classId;
    data.type = 1;
    data.uid = member.uid;
    data.name = member.name;
    data.score = 0;
    // Goes straight to the dispatcher because the sender must be the roster's teacher, whereas the
    // outbox sends as this user.
    dispatcher()->sendChannelMsg(data, MessageType::Encourage, m_roster->getTeacher().uid);
    // Counted without looking at the outcome of the send.
    m_members->countPraise(member.uid);
}

void ClassSession::giveAward(const QStringList &uids, int awardId)
{
    if (m_roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // An award to nobody is dropped without a message or a warning.
    if (uids.isEmpty())
        return;
    // The same uid is named as the giver inside the award and used as the sender of the message.
    const QString teacherUid = m_roster->getTeacher().uid;
    PrizeModelAwardControl award;
    award.classid = m_state.classId;
    award.tid = teacherUid;
    award.sids = uids.toVector();
    award.awardid = awardId;
    dispatcher()->sendChannelMsg(award, MessageType::Prize, teacherUid);
}

// Only tells the page; the class's own page stays as it is, which is what lets a single member be
// brought up to date without turning the class.
void ClassSession::turnPage(int toPage, const QString &materialId, const QString &toUid)
{
    TurnToPageData turn;
    turn.classid = m_state.classId;
    turn.mtlid = materialId;
    turn.prePage = 0;
    turn.toPage = toPage;
    if (toUid.isEmpty())
        sendToClass(turn, MessageType::WBPage);
    else
        sendTo(toUid, turn, MessageType::WBPage);
}

void ClassSession::turnClassPage(int page, const QString &materialId, bool keep)
{
    turnPage(page, materialId);
    pageShown(page, keep);
}

void ClassSession::switchMaterial(int type)
{
    ClassMaterialSwitch data;
    data.classid = m_state.classId;
    data.mtlid = m_state.classInfo.material.mid;
    data.type = type;
    // The material type held by the session is not changed here; showMaterial() is the separate
    // step for that.
    sendToClass(data, MessageType::SwitchMaterial);
}

void ClassSession::highlightMember(const QString &uid, int highlight)
{
    HighlightPerson person;
    person.classid = m_state.classId;
    person.uid = uid;
    person.highlight = highlight;
    sendToClass(person, MessageType::HighlightPerson);
}

void ClassSession::announceEnlargedVideo(bool zoomIn, const QString &toUid)
{
    EnlargeVideoPerson person;
    person.class_id = m_state.classId;
    person.zoom_in = zoomIn ? 1 : 0;
    if (toUid.isEmpty())
        sendToClass(person, MessageType::EnlargeVideo);
    else
        sendTo(toUid, person, MessageType::EnlargeVideo);
}

void ClassSession::announceSharing(int status, int width, int height, const QString &toUid)
{
    SharingDesktop sharing;
    sharing.type = 0;
    sharing.status = status;
    sharing.classid = m_state.classId;
    sharing.width = width;
    sharing.height = height;
    if (toUid.isEmpty()) {
        // Told to the class: the own desktop is shared from now on, or no longer.
        m_state.sharingDesktop = status != 0;
        // The state is set before the message goes out. Any status but 0 counts as shared: 1 or 2
        // gives true, 0 gives false.
        sendToClass(sharing, MessageType::ShareingDesktop);
    } else {
        // A single member is only being informed, so the session's sharing state stays untouched.
        sendTo(toUid, sharing, MessageType::ShareingDesktop);
    }
}

void ClassSession::orderEngineSwitch(int sdk)
{
    ProtocolSdkSwitchCmd cmd;
    cmd.sdk_type = sdk;
    cmd.class_id = m_state.classId;
    cmd.class_begin_time = m_state.classInfo.begin_time;
    sendToClass(cmd, MessageType::SdkSwitchCmd);
}

void ClassSession::sendSysMsg(const QString &uid, const QString &content)
{
    // The uid both addresses the message and is repeated inside it, as in the other commands to
    // one member below.
    SendSysMsg data;
    data.classid = m_state.classId;
    data.uid = uid;
    data.level = 2;
    data.content = content;
    sendTo(uid, data, MessageType::SendSysMsg);
}

void ClassSession::sendRefresh(const QString &uid, int type, const QString &alertMsg)
{
    RefreshApp data;
    data.classid = m_state.classId;
    data.uid = uid;
    data.type = type;
    data.alertMsg = alertMsg;
    sendTo(uid, data, MessageType::RefreshApp);
}

void ClassSession::sendVideoProfile(const QString &uid, int profile)
{
    SetVideoProfileMsg data;
    data.classid = m_state.classId;
    data.uid = uid;
    data.video_profile = profile;
    sendTo(uid, data, MessageType::SetVideoProfile);
}

void ClassSession::requestDeviceInfo(const QString &uid)
{
    RequestDeivceInfo data;
    data.classid = m_state.classId;
    data.uid = uid;
    sendTo(uid, data, MessageType::RequestDeivceInfo);
}

void ClassSession::switchMemberDevice(const SwitchDevice &command)
{
    SwitchDevice data = command;
    // Overwrites whatever class id the caller's command carried, so the switch always names the
    // open class.
    data.classid = m_state.classId;
    sendToClass(data, MessageType::SwitchDevice);
}

void ClassSession::answerDeviceInfo(const ResponseDeviceInfo &devices, const QString &toUid)
{
    // Sent exactly as the caller filled it; unlike the other commands, the class id is not set
    // here.
    sendTo(toUid, devices, MessageType::ResponseDeviceInfo);
}

int ClassSession::reportDeviceCheck(bool result, int deviceType)
{
    DeviceDetectResult payload;
    payload.deviceType = deviceType;
    payload.result = result ? 1 : 0;
    payload.classid = m_state.classId;
    return m_outbox.toServer(payload, MessageType::DeviceDetet);
}
