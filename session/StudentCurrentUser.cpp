/*
 * Passes each access to the guarded record: setUserInfo() replaces it whole, userInfo() copies it
 * whole, and id() and avatar() copy one field.
 */
#include "session/StudentCurrentUser.h"

void StudentCurrentUser::setUserInfo(const StudentUserInfo &info)
{
    m_info.set(info);
}

StudentUserInfo StudentCurrentUser::userInfo() const
{
    return m_info.get();
}

QString StudentCurrentUser::id() const
{
    return m_info.read([](const StudentUserInfo &info) { return info.id; });
}

QString StudentCurrentUser::avatar() const
{
    return m_info.read([](const StudentUserInfo &info) { return info.avatar; });
}
