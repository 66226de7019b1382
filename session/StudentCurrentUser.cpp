#include "session/StudentCurrentUser.h"

#include <QMutexLocker>

void StudentCurrentUser::setUserInfo(const StudentUserInfo &info)
{
    QMutexLocker lock(&m_mutex);
    m_info = info;
}

StudentUserInfo StudentCurrentUser::userInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_info;
}

QString StudentCurrentUser::avatar() const
{
    QMutexLocker lock(&m_mutex);
    return m_info.avatar;
}
