#include "session/StudentCurrentUser.h"

void StudentCurrentUser::setUserInfo(const StudentUserInfo &info)
{
    m_info.set(info);
}

StudentUserInfo StudentCurrentUser::userInfo() const
{
    return m_info.get();
}

QString StudentCurrentUser::avatar() const
{
    return m_info.get().avatar;
}
