// The logged-in student's record, filled at each successful login and read by every window and manager.
#pragma once

#include "core/Guarded.h"
#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "session/StudentUserInfo.h"

class StudentCurrentUser : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(StudentCurrentUser)

public:
    void setUserInfo(const StudentUserInfo &info);
    StudentUserInfo userInfo() const;
    // The id alone, read often (each message checks its sender against it).
    QString id() const;
    QString avatar() const;

private:
    StudentCurrentUser() = default;

    // The transports and frame observers read the id from their own threads.
    Guarded<StudentUserInfo> m_info;
};
