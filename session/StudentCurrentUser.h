// The logged-in student's record, filled at each successful login and read by every window and manager.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "session/StudentUserInfo.h"

#include <QMutex>

class StudentCurrentUser : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(StudentCurrentUser)

public:
    void setUserInfo(const StudentUserInfo &info);
    StudentUserInfo userInfo() const;
    QString avatar() const;

private:
    StudentCurrentUser() = default;

    // The transports and frame observers read the id from their own threads.
    mutable QMutex m_mutex;
    StudentUserInfo m_info;
};
