/*
 * Forwards to the guarded teacher record; id() copies one field instead of the whole record.
 */
#include "session/TeacherCurrentUser.h"

void TeacherCurrentUser::setUserInfo(const TeacherUserInfo &info)
{
    m_info.set(info);
}

TeacherUserInfo TeacherCurrentUser::userInfo() const
{
    return m_info.get();
}

QString TeacherCurrentUser::id() const
{
    return m_info.read([](const TeacherUserInfo &info) { return info.id; });
}
