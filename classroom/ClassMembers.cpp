#include "classroom/ClassMembers.h"

#include "classroom/ClassSession.h"
#include "protocol/FunctionControl.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"

ClassMembers::ClassMembers(const ClassSession &session)
    : m_session(session)
{ }

ClassMember ClassMembers::member(const QString &uid) const
{
    const auto kept = m_rows.constFind(uid);
    return kept != m_rows.constEnd() ? *kept : seeded(uid);
}

ClassMember ClassMembers::seeded(const QString &uid) const
{
    ClassMember row;
    const UserList *roster = m_session.roster();
    Utility::UserInfo record;
    if (roster == nullptr || !roster->getUserByUid(uid, record))
        return row;
    row.joined = record.inChannel;
    row.praiseCount = record.praiseCount;
    row.penAllowed = (record.disabledFunctions & FunctionControl::kDraw) == 0;
    row.microphoneOn = (record.disabledFunctions & FunctionControl::kMicrophone) == 0;
    row.cameraOn = (record.disabledFunctions & FunctionControl::kCameraVideo) == 0;
    return row;
}

void ClassMembers::keep(const QString &uid)
{
    const UserList *roster = m_session.roster();
    if (m_rows.contains(uid) || roster == nullptr || !roster->contains(uid))
        return;
    m_rows.insert(uid, seeded(uid));
}

void ClassMembers::store(const QString &uid, const ClassMember &row)
{
    // Only the class's members get a row: a stranger's uid from the wire keeps nothing. Once the roster is
    // let go the rows kept still follow, as their tiles do.
    UserList *roster = m_session.roster();
    const bool known = roster != nullptr ? roster->contains(uid) : m_rows.contains(uid);
    if (!known)
        return;
    const ClassMember before = member(uid);
    m_rows.insert(uid, row);
    // The roster's flag is what the class's other readers (the boards, the sound check, the award versions)
    // see of the channel: it is this row's, written here alone.
    if (row.joined != before.joined && roster != nullptr)
        roster->setIsInChannel(uid, row.joined);
    if (row.joined != before.joined)
        emit joinedChanged(uid, row.joined);
    if (row != before)
        emit memberChanged(uid);
}

void ClassMembers::setJoined(const QString &uid, bool joined)
{
    set(uid, &ClassMember::joined, joined);
}

void ClassMembers::engineJoined(const QString &uid)
{
    // The row does not take a member back from the engine alone once its presence said it left.
    if (m_goneByPresence.value(uid, false))
        return;
    setJoined(uid, true);
}

void ClassMembers::leftByPresence(const QString &uid)
{
    const UserList *roster = m_session.roster();
    if (roster == nullptr || !roster->contains(uid) || uid == GlobalCurrentUser::uid())
        return;
    const bool shownGone = m_goneByPresence.contains(uid);
    m_goneByPresence.insert(uid, true);
    setJoined(uid, false);
    if (!shownGone)
        emit goneByPresence(uid);
}

void ClassMembers::backByPresence(const QString &uid)
{
    // Still shown as gone until the window catches it up; the row takes an engine join again from now on.
    const auto gone = m_goneByPresence.find(uid);
    if (gone != m_goneByPresence.end())
        gone.value() = false;
}

void ClassMembers::shownInChannel(const QString &uid)
{
    m_goneByPresence.remove(uid);
    setJoined(uid, true);
}

void ClassMembers::setCameraOn(const QString &uid, bool on)
{
    set(uid, &ClassMember::cameraOn, on);
}

void ClassMembers::setMicrophoneOn(const QString &uid, bool on)
{
    set(uid, &ClassMember::microphoneOn, on);
}

void ClassMembers::setPenAllowed(const QString &uid, bool allowed)
{
    set(uid, &ClassMember::penAllowed, allowed);
}

void ClassMembers::setClicksAllowed(const QString &uid, bool allowed)
{
    set(uid, &ClassMember::clicksAllowed, allowed);
}

void ClassMembers::applyFunctionControl(const FunctionControl &control)
{
    const bool enabled = control.enabled != 0;
    ClassMember row = member(control.uid);
    if (control.type & FunctionControl::kMicrophone)
        row.microphoneOn = enabled;
    if (control.type & FunctionControl::kDraw)
        row.penAllowed = enabled;
    if (control.type & FunctionControl::kCameraVideo)
        row.cameraOn = enabled;
    if (control.type & FunctionControl::kClickCourseware)
        row.clicksAllowed = enabled;
    store(control.uid, row);
}

void ClassMembers::setPraiseCount(const QString &uid, int count)
{
    set(uid, &ClassMember::praiseCount, count);
}

void ClassMembers::countPraise(const QString &uid)
{
    UserList *roster = m_session.roster();
    Utility::UserInfo record;
    if (roster == nullptr || !roster->getUserByUid(uid, record))
        return;
    keep(uid);
    record.praiseCount += 1;
    roster->fillUserByUid(record);
    setPraiseCount(uid, record.praiseCount);
}
