/*
 * Keeps the members of a class in one list, with the positions of the teacher and of the current
 * user as indexes into it. Nearly all access by uid goes through indexOf(): the getters return
 * copies or plain values, while the setters change the entry in place through memberOf(). The
 * checks at the end walk the list and mostly look only at students who are in the channel. Nothing
 * here locks, so callers on several threads have to arrange that themselves.
 */
#include "session/UserList.h"

#include "core/BuiltinSettings.h"

#include <QDebug>

using Utility::UserInfo;

namespace {

// The format must take the uid as %s first and may then take the value as %d. With only %s the
// value is ignored, which is why some callers pass 0.
QString uidLine(const char *format, const QString &uid, int value)
{
    return QString::asprintf(format, uid.toUtf8().constData(), value);
}

} // namespace

UserList::~UserList()
{
    clear();
}

// The indexes are reset together with the list, as they would otherwise point at members of the
// next one. -1 stands for not set.
void UserList::clear()
{
    m_userInfos.clear();
    m_teacherIdx = -1;
    m_curUserIdx = -1;
}

// For any role but the student's, the current user is taken to be the teacher, so both indexes
// move together. The index is not checked here but when it is used.
void UserList::setTeacherIdx(int index)
{
    m_teacherIdx = index;
    if (!isStudentRole())
        m_curUserIdx = index;
}

UserInfo UserList::getTeacher() const
{
    if (m_teacherIdx < 0 || m_teacherIdx >= m_userInfos.size()) {
        qCritical().noquote()
            << QStringLiteral("teacherIdx is incorrect, you may not initialized. teacheIdx:%1").arg(m_teacherIdx);
        return {};
    }
    return m_userInfos.at(m_teacherIdx);
}

// Returns a copy, or a default record when the index does not fit the list. A list not filled yet
// adds an info line, but the critical line and the default record follow all the same.
UserInfo UserList::getCurrentUser() const
{
    if (m_curUserIdx < 0 || m_curUserIdx >= m_userInfos.size()) {
        if (m_curUserIdx < 0 && m_userInfos.isEmpty())
            qInfo() << "userInfos is normal";
        qCritical().noquote()
            << QStringLiteral("curUserIdx is incorrect, you may not initialized. curUserIdx:%1").arg(m_curUserIdx);
        return {};
    }
    return m_userInfos.at(m_curUserIdx);
}

UserInfo UserList::at(int index) const
{
    if (index < 0 || index >= m_userInfos.size()) {
        qCritical().noquote() << QStringLiteral("idx is incorrect. idx:%1").arg(index);
        return {};
    }
    return m_userInfos.at(index);
}

// Gives the setters a pointer to the entry itself, or null for an unknown uid, and logs the line
// that fits. The pointer leads into the list, so it must not be kept beyond a change to it.
Utility::UserInfo *UserList::memberOf(const QString &uid, const QString &foundLine, const QString &notFoundLine)
{
    const int i = indexOf(uid);
    qInfo().noquote() << (i < 0 ? notFoundLine : foundLine);
    return i < 0 ? nullptr : &m_userInfos[i];
}

// A linear search by exact text; if a uid occurs twice, the first entry wins. -1 means not found.
int UserList::indexOf(const QString &uid) const
{
    for (int i = 0; i < m_userInfos.size(); ++i) {
        if (m_userInfos.at(i).uid == uid)
            return i;
    }
    return -1;
}

// An unknown uid leaves out untouched and logs a critical line, so contains() or findMember() suit
// better where absence is normal.
bool UserList::getUserByUid(const QString &uid, UserInfo &out) const
{
    const int i = indexOf(uid);
    if (i < 0) {
        qCritical().noquote() << QStringLiteral("not found UserInfo, uid:%1").arg(uid);
        return false;
    }
    out = m_userInfos.at(i);
    return true;
}

// Names need not be unique: the first exact match is returned. As with the uid, out is left alone
// when nothing matches.
bool UserList::getUserByName(const QString &name, UserInfo &out) const
{
    for (const UserInfo &info : m_userInfos) {
        if (info.name == name) {
            out = info;
            return true;
        }
    }
    qCritical().noquote() << QStringLiteral("not found UserInfo, name:%1").arg(name);
    return false;
}

// 0 is also the answer for an unknown uid.
int UserList::getUserType(const QString &uid) const
{
    UserInfo info;
    return getUserByUid(uid, info) ? info.type : 0;
}

bool UserList::contains(const QString &uid) const
{
    return indexOf(uid) >= 0;
}

// Returns a copy and logs nothing, so changing the result does not change the list.
std::optional<Utility::UserInfo> UserList::findMember(const QString &uid) const
{
    const int i = indexOf(uid);
    if (i < 0)
        return std::nullopt;
    return m_userInfos.at(i);
}

// An unknown uid gives false, the same as a member who is not in the channel; only the log tells
// the two apart.
bool UserList::getIsInChannel(const QString &uid) const
{
    qInfo().noquote() << uidLine("getIsInChannel uid:%s", uid, 0);
    const int i = indexOf(uid);
    qInfo() << (i >= 0 ? "found it" : "not found");
    return i >= 0 && m_userInfos.at(i).inChannel;
}

bool UserList::getVideoReadyForPlaying(const QString &uid) const
{
    qInfo().noquote() << uidLine("getVideoReadyForPlaying uid:%s", uid, 0);
    const int i = indexOf(uid);
    qInfo() << (i >= 0 ? "found it" : "not found");
    return i >= 0 && m_userInfos.at(i).videoReadyForPlaying;
}

// Changes the entry in place; an unknown uid is logged and otherwise ignored, as in the setters
// below.
void UserList::setIsInChannel(const QString &uid, bool value)
{
    qInfo().noquote() << uidLine("setIsInChannel uid:%s, value:%d", uid, value);
    Utility::UserInfo *info = memberOf(uid, QStringLiteral("found it"), QStringLiteral("not found"));
    if (!info)
        return;
    info->inChannel = value;
    qInfo().noquote() << uidLine("setIsInChannel, uid:%s, value:%d", info->uid, value);
}

void UserList::setVideoReadyForPlaying(const QString &uid, bool value)
{
    qInfo().noquote() << uidLine("setVideoReadyForPlaying uid:%s, value:%d", uid, value);
    Utility::UserInfo *info = memberOf(uid, QStringLiteral("found it"), QStringLiteral("not found"));
    if (!info)
        return;
    info->videoReadyForPlaying = value;
}

void UserList::setAwardVersionCapability(const QString &uid, int value)
{
    qInfo().noquote() << uidLine("setAwardVersionCapability uid:%s, value:%d", uid, value);
    Utility::UserInfo *info = memberOf(uid, QStringLiteral("setAwardVersionCapability:found it"),
        QStringLiteral("setAwardVersionCapability:not found"));
    if (!info)
        return;
    info->awardVersion = value;
}

void UserList::setImProtocolVersion(const QString &uid, int version)
{
    qInfo().noquote() << uidLine("entermsg:setImProtocolVersion uid:%s, version:%d", uid, version);
    Utility::UserInfo *info = memberOf(uid, QStringLiteral("entermsg:found it"), QStringLiteral("entermsg:not found"));
    if (!info)
        return;
    info->imProtocolVersion = version;
}

void UserList::setVideoLocalPlayCapability(const QString &uid, int value)
{
    qInfo().noquote() << uidLine("entermsg:setVideoLocalPlayCapability uid:%s, value:%d", uid, value);
    Utility::UserInfo *info = memberOf(uid, QStringLiteral("entermsg:found it"), QStringLiteral("entermsg:not found"));
    if (!info)
        return;
    info->videoLocalPlayCapability = value;
}

void UserList::setMutedRemoteAudio(const QString &uid, bool value)
{
    qInfo().noquote() << uidLine("setMutedRemoteAudio uid:%s, version:%d", uid, value);
    Utility::UserInfo *info
        = memberOf(uid, QStringLiteral("entermsg:found it"), QStringLiteral("not found user:") + uid);
    if (!info)
        return;
    info->mutedRemoteAudio = value;
}

// The field holds disabled functions, so enabling clears bits and disabling sets them. From 5,
// enabling 4 gives 1, and disabling 2 gives 7. Bits outside the mask keep their state.
void UserList::setFunctionBits(const QString &uid, int bits, bool enable)
{
    UserInfo member;
    if (!getUserByUid(uid, member))
        return;
    const int before = member.disabledFunctions;
    if (enable)
        member.disabledFunctions &= ~bits;
    else
        member.disabledFunctions |= bits;
    // The work is done on a copy, which is written back only if the value changed.
    if (member.disabledFunctions != before)
        fillUserByUid(member);
}

// Overwrites the whole entry with the same uid, so the record passed in should start from a
// current copy, or fields left at their defaults replace the stored ones. It does not add a new
// member.
bool UserList::fillUserByUid(const UserInfo &info)
{
    const int i = indexOf(info.uid);
    if (i < 0) {
        qCritical().noquote() << QStringLiteral("not found UserInfo, uid:%1").arg(info.uid);
        return false;
    }
    m_userInfos[i] = info;
    return true;
}

// Despite the name, the loop has no type check, so a teacher in the list is reset too.
void UserList::resetAllStudentsInChannelStatus()
{
    qInfo() << "resetAllStudentsInChannelStatus";
    for (UserInfo &info : m_userInfos) {
        info.inChannel = false;
        qInfo().noquote() << uidLine("setIsInChannel, uid:%s, value:%d", info.uid, 0);
    }
}

void UserList::resetAllStudentsVideoReadyStatus()
{
    qInfo() << "resetAllStudentsVideoReadyStatus";
    for (UserInfo &info : m_userInfos)
        info.videoReadyForPlaying = false;
}

// Members outside the channel are skipped, and the teacher is counted like the others. One member
// in the channel with version 2 makes it false; with nobody in the channel it is true.
bool UserList::allInChannelSupportNewProtocol() const
{
    for (const UserInfo &info : m_userInfos) {
        if (!info.inChannel) {
            qInfo().noquote() << QStringLiteral("%1 is not in channel").arg(info.uid);
            continue;
        }
        if (info.imProtocolVersion < 3) {
            qInfo().noquote() << QStringLiteral("%1's ProtocolVersion:%2").arg(info.uid).arg(info.imProtocolVersion);
            return false;
        }
    }
    return true;
}

// Any version other than 3 counts as old, including the 0 that allStudentsReportedAwardVersion()
// treats as not reported. Asking that one first tells a missing report from an old version.
bool UserList::hasOldAwardVersionStudent() const
{
    for (const UserInfo &info : m_userInfos) {
        if (info.type != kTeacherType && info.inChannel && info.awardVersion != 3) {
            qInfo().noquote()
                << QStringLiteral("Student id: [%1] award version is [%2]").arg(info.uid).arg(info.awardVersion);
            return true;
        }
    }
    return false;
}

// True as well when no student is in the channel, since there is nobody left to wait for.
bool UserList::allStudentsReportedAwardVersion() const
{
    for (const UserInfo &info : m_userInfos) {
        if (info.type != kTeacherType && info.inChannel && info.awardVersion == 0)
            return false;
    }
    return true;
}

// A capability of 0 from a single student in the channel is enough for false; absent students do
// not count.
bool UserList::isAllStudentsCanPlayLocalVideo() const
{
    for (const UserInfo &info : m_userInfos) {
        if (info.type != kTeacherType && info.inChannel && info.videoLocalPlayCapability == 0)
            return false;
    }
    return true;
}

// Students outside the channel cannot hold up playing, and with none inside the answer is true.
bool UserList::isAllStudentsReadyForPlaying() const
{
    for (const UserInfo &info : m_userInfos) {
        if (info.type != kTeacherType && info.inChannel && !info.videoReadyForPlaying)
            return false;
    }
    return true;
}
