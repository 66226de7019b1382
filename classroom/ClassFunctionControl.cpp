#include "classroom/ClassFunctionControl.h"

#include "classroom/ClassSession.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ActionLog.h"
#include "protocol/FunctionControl.h"
#include "protocol/ProtocolUserVideoMuted.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"

#include <QPushButton>
#include <QtDebug>

namespace {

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

ClassFunctionControl::ClassFunctionControl(ClassSession &session, const Widgets &widgets)
    : m_session(session)
    , m_widgets(widgets)
{
    // The teacher's engine changes: the cameras the teacher switched off come back first.
    connect(&session, &ClassSession::studentVideosRestoreRequested, this, &ClassFunctionControl::restoreStudentVideos);
    connect(&session, &ClassSession::memberVideoSwitchRequested, this, &ClassFunctionControl::setEnableVideo);
    connect(&session, &ClassSession::ownVideoSwitched, this, &ClassFunctionControl::sendOwnVideoMuted);
    connect(&session, &ClassSession::audioFlagsUnmuteRequested, this, &ClassFunctionControl::unmuteAllAudioFlags);
    connect(&session, &ClassSession::memberDrawRequested, this, &ClassFunctionControl::setEnableDraw);
    connect(&session, &ClassSession::memberTriggerRequested, this, &ClassFunctionControl::setEnableTrigger);
    connect(&session, &ClassSession::memberVideoFlagSet, this, &ClassFunctionControl::setVideoFlag);
    connect(&session, &ClassSession::studentJoinedChannel, this, [this](const QString &uid) {
        if (isTurnPageLocked())
            lockTurnPageFor(uid);
    });
    if (widgets.turnPageLock != nullptr)
        connect(widgets.turnPageLock, &QPushButton::clicked, this, &ClassFunctionControl::toggleTurnPageLock);
}

bool ClassFunctionControl::isTurnPageLocked() const
{
    return m_session.state().turnPageLocked;
}

void ClassFunctionControl::sendOwnVideoMuted(bool enable)
{
    ProtocolUserVideoMuted muted;
    muted.class_id = m_session.state().classId;
    muted.mute = enable ? 0 : 1;
    SendAndReceiveMsg::instance()->sendChannelMsg(
        muted, SendAndReceiveMsg::MsgType_UserVideoMuted, GlobalCurrentUser::uid());
}

void ClassFunctionControl::send(const QString &uid, bool enable, int type)
{
    if (m_session.roster() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    SendAndReceiveMsg::instance()->sendPeerMsg(control(m_session.state().classId, uid, enable, type),
        SendAndReceiveMsg::MsgType_FunctionControl, GlobalCurrentUser::uid(), uid);
}

void ClassFunctionControl::setBit(const QString &uid, int bit, bool enable)
{
    UserList *roster = m_session.roster();
    if (roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    roster->setFunctionBits(uid, bit, enable);
}

void ClassFunctionControl::setDrawFlag(const QString &uid, bool enable)
{
    setBit(uid, FunctionControl::kDraw, enable);
}

void ClassFunctionControl::setVideoFlag(const QString &uid, bool enable)
{
    setBit(uid, FunctionControl::kCameraVideo, enable);
}

void ClassFunctionControl::setEnableDraw(const QString &uid, bool enable)
{
    send(uid, enable, FunctionControl::kDraw);
    setDrawFlag(uid, enable);
}

void ClassFunctionControl::setEnableTrigger(const QString &uid, bool enable)
{
    send(uid, enable, FunctionControl::kClickCourseware);
}

void ClassFunctionControl::setEnableVideo(const QString &uid, bool enable)
{
    if (m_session.isStudent() || uid == GlobalCurrentUser::uid()) {
        setVideoFlag(uid, enable);
        return;
    }
    if (m_session.roster() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    SendAndReceiveMsg::instance()->sendChannelMsg(
        control(m_session.state().classId, uid, enable, FunctionControl::kCameraVideo),
        SendAndReceiveMsg::MsgType_FunctionControl, GlobalCurrentUser::uid());
    setVideoFlag(uid, enable);
}

void ClassFunctionControl::restoreStudentVideos()
{
    UserList *roster = m_session.roster();
    if (m_session.isStudent() || roster == nullptr)
        return;
    for (const Utility::UserInfo &member : roster->getUserInfos()) {
        if (member.type == UserList::kTeacherType || (member.disabledFunctions & FunctionControl::kCameraVideo) == 0)
            continue;
        SendAndReceiveMsg::instance()->sendChannelMsg(
            control(m_session.state().classId, member.uid, true, FunctionControl::kCameraVideo),
            SendAndReceiveMsg::MsgType_FunctionControl, GlobalCurrentUser::uid());
        setVideoFlag(member.uid, true);
    }
}

void ClassFunctionControl::unmuteAllAudioFlags(bool includeTeacher)
{
    WidgetVideoItemList *tiles = m_widgets.tiles;
    if (tiles == nullptr || tiles->count() == 0)
        return;
    qInfo() << "unMuteAllAudioFlag";
    for (int i = 0; i < tiles->count(); ++i) {
        WidgetVideoItem *tile = tiles->at(i);
        if (tile == nullptr)
            continue;
        const Utility::UserInfo shown = tile->getUserInfo();
        if (shown.type == UserList::kTeacherType && !includeTeacher)
            continue;
        UserList *roster = m_session.roster();
        if (roster == nullptr) {
            qWarning() << "userList is nullptr";
            return;
        }
        Utility::UserInfo member;
        if (!roster->getUserByUid(shown.uid, member))
            continue;
        if (!member.isMutedRemoteAudio())
            tile->setAudioMuted(false);
        roster->setFunctionBits(shown.uid, FunctionControl::kMicrophone, true);
    }
}

void ClassFunctionControl::toggleTurnPageLock()
{
    bool &locked = m_session.state().turnPageLocked;
    locked = !locked;
    const bool enabled = !locked;
    if (UserList *roster = m_session.roster()) {
        for (const Utility::UserInfo &member : roster->getUserInfos()) {
            if (member.type == UserList::kTeacherType)
                continue;
            if (member.isInChannel())
                send(member.uid, enabled, FunctionControl::kTurnPage);
            setBit(member.uid, FunctionControl::kTurnPage, enabled);
        }
    }
    qInfo() << "Teacher disable turning page function value: " << enabled;
    ActionLog::instance()->actionClick(
        QStringLiteral("click_teacher_mute_turnpage"), QStringLiteral("{All student, flag:%2}").arg(enabled ? 1 : 0));
}

void ClassFunctionControl::lockTurnPageFor(const QString &uid)
{
    UserList *roster = m_session.roster();
    if (roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    Utility::UserInfo member;
    if (roster->getUserByUid(uid, member) && (member.disabledFunctions & FunctionControl::kTurnPage) != 0)
        return;
    send(uid, false, FunctionControl::kTurnPage);
}
