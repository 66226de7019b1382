#include "classroom/ClassFunctionControl.h"

#include "classroom/ClassWidget.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "protocol/FunctionControl.h"
#include "protocol/ProtocolUserVideoMuted.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"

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

ClassFunctionControl::ClassFunctionControl(ClassWidget &window)
    : m_window(window)
{ }

void ClassFunctionControl::sendOwnVideoMuted(bool enable)
{
    constexpr int kUserVideoMutedType = 684;
    ProtocolUserVideoMuted muted;
    muted.class_id = m_window.state().classId;
    muted.mute = enable ? 0 : 1;
    SendAndReceiveMsg::instance()->sendChannelMsg(muted, kUserVideoMutedType, GlobalCurrentUser::uid());
}

void ClassFunctionControl::send(const QString &uid, bool enable, int type)
{
    if (m_window.userList() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    SendAndReceiveMsg::instance()->sendPeerMsg(control(m_window.state().classId, uid, enable, type),
        SendAndReceiveMsg::MsgType_FunctionControl, GlobalCurrentUser::uid(), uid);
}

void ClassFunctionControl::setBit(const QString &uid, int bit, bool enable)
{
    UserList *roster = m_window.userList();
    if (roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    setMemberBits(roster, uid, bit, enable);
}

void ClassFunctionControl::setMemberBits(UserList *roster, const QString &uid, int bits, bool enable)
{
    if (roster != nullptr)
        roster->setFunctionBits(uid, bits, enable);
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
    if (isStudentRole() || uid == GlobalCurrentUser::uid()) {
        setVideoFlag(uid, enable);
        return;
    }
    if (m_window.userList() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    SendAndReceiveMsg::instance()->sendChannelMsg(
        control(m_window.state().classId, uid, enable, FunctionControl::kCameraVideo),
        SendAndReceiveMsg::MsgType_FunctionControl, GlobalCurrentUser::uid());
    setVideoFlag(uid, enable);
}

void ClassFunctionControl::restoreStudentVideos()
{
    UserList *roster = m_window.userList();
    if (isStudentRole() || roster == nullptr)
        return;
    for (const Utility::UserInfo &member : roster->getUserInfos()) {
        if (member.type == UserList::kTeacherType || (member.disabledFunctions & FunctionControl::kCameraVideo) == 0)
            continue;
        SendAndReceiveMsg::instance()->sendChannelMsg(
            control(m_window.state().classId, member.uid, true, FunctionControl::kCameraVideo),
            SendAndReceiveMsg::MsgType_FunctionControl, GlobalCurrentUser::uid());
        setVideoFlag(member.uid, true);
    }
}

void ClassFunctionControl::unmuteAllAudioFlags(bool includeTeacher)
{
    WidgetVideoItemList *tiles = m_window.getVideoItemList();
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
        UserList *roster = m_window.userList();
        if (roster == nullptr) {
            qWarning() << "userList is nullptr";
            return;
        }
        Utility::UserInfo member;
        if (!roster->getUserByUid(shown.uid, member))
            continue;
        if (!member.isMutedRemoteAudio())
            tile->setAudioMuted(false);
        setMemberBits(roster, shown.uid, FunctionControl::kMicrophone, true);
    }
}

void ClassFunctionControl::toggleTurnPageLock()
{
    m_turnPageLocked = !m_turnPageLocked;
    const bool enabled = !m_turnPageLocked;
    if (UserList *roster = m_window.userList()) {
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
    UserList *roster = m_window.userList();
    if (roster == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    Utility::UserInfo member;
    if (roster->getUserByUid(uid, member) && (member.disabledFunctions & FunctionControl::kTurnPage) != 0)
        return;
    send(uid, false, FunctionControl::kTurnPage);
}
