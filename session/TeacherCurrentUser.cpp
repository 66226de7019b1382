#include "session/TeacherCurrentUser.h"

#include <QMutexLocker>

void TeacherCurrentUser::setUserInfo(const TeacherUserInfo &info)
{
    QMutexLocker lock(&m_mutex);
    m_info = info;
}

TeacherUserInfo TeacherCurrentUser::userInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_info;
}
