#include "session/TeacherCurrentUser.h"

void TeacherCurrentUser::setUserInfo(const TeacherUserInfo &info)
{
    m_info.set(info);
}

TeacherUserInfo TeacherCurrentUser::userInfo() const
{
    return m_info.get();
}
