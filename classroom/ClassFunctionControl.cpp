/*
 * Applies changes of what class members may do, such as camera, microphone, drawing and page
 * turning, mostly by handing them to the session. The session and its roster hold the state, and
 * this class keeps no copy, so each decision reads the current bits. A set bit in
 * disabledFunctions means that the function is off, while the enable arguments run the other way.
 */
#include "classroom/ClassFunctionControl.h"

#include "classroom/ClassSession.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ActionLog.h"
#include "protocol/FunctionControl.h"
#include "session/UserList.h"

#include <QPushButton>
#include <QtDebug>

ClassFunctionControl::ClassFunctionControl(ClassSession &session, const Widgets &widgets)
    : m_session(session)
    , m_widgets(widgets)
{
    // The teacher's engine changes: the cameras the teacher switched off come back first.
    connect(&session, &ClassSession::studentVideosRestoreRequested, this, &ClassFunctionControl::restoreStudentVideos);
    // The lock button is optional; without it the lock can still be toggled by a direct call.
    if (widgets.turnPageLock != nullptr)
        connect(widgets.turnPageLock, &QPushButton::clicked, this, &ClassFunctionControl::toggleTurnPageLock);
}

bool ClassFunctionControl::isTurnPageLocked() const
{
    return m_session.pageTurnsLocked();
}

void ClassFunctionControl::sendOwnVideoMuted(bool enable)
{
    m_session.announceOwnVideo(enable);
}

void ClassFunctionControl::setEnableDraw(const QString &uid, bool enable)
{
    m_session.setMemberDraw(uid, enable);
}

void ClassFunctionControl::setEnableTrigger(const QString &uid, bool enable)
{
    m_session.setMemberTrigger(uid, enable);
}

void ClassFunctionControl::setEnableVideo(const QString &uid, bool enable)
{
    m_session.setMemberVideo(uid, enable);
}

// Needs the right to manage members and a roster, otherwise nothing happens. Only non-teachers
// whose camera bit is set are touched, so members with a working camera get no needless change.
void ClassFunctionControl::restoreStudentVideos()
{
    UserList *roster = m_session.roster();
    if (!m_session.capabilities().managesMembers || roster == nullptr)
        return;
    for (const Utility::UserInfo &member : roster->getUserInfos()) {
        if (member.type == UserList::kTeacherType || (member.disabledFunctions & FunctionControl::kCameraVideo) == 0)
            continue;
        m_session.setMemberVideo(member.uid, true);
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
        // The tile supplies only the uid and type; the mute state is taken from the roster, and a
        // tile whose member is not listed there is skipped.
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
        // A member muted through isMutedRemoteAudio keeps the muted mark on the tile, yet the
        // microphone bit below is still recorded as enabled.
        if (!member.isMutedRemoteAudio())
            tile->setAudioMuted(false);
        m_session.recordFunctionBit(shown.uid, FunctionControl::kMicrophone, true);
    }
}

void ClassFunctionControl::toggleTurnPageLock()
{
    m_session.lockPageTurns(!m_session.pageTurnsLocked());
    // Read back after the change, so the log shows the resulting state. QString::arg fills the
    // lowest-numbered marker, here %2, so a fresh lock logs "flag:0" and an unlock "flag:1".
    const bool enabled = !m_session.pageTurnsLocked();
    qInfo() << "Teacher disable turning page function value: " << enabled;
    ActionLog::instance()->actionClick(
        QStringLiteral("click_teacher_mute_turnpage"), QStringLiteral("{All student, flag:%2}").arg(enabled ? 1 : 0));
}

// A member whose page turning is already off is not told again. A uid missing from the roster is
// still told, because its state cannot be checked.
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
    m_session.tellPageTurn(uid, false);
}
