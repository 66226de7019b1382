// The logged-in teacher's record, filled at each successful login and read by every window and manager.
#pragma once

#include "core/Guarded.h"
#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "session/TeacherUserInfo.h"

class TeacherCurrentUser : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(TeacherCurrentUser)

public:
    void setUserInfo(const TeacherUserInfo &info);
    TeacherUserInfo userInfo() const;
    // The id alone, read often (each message checks its sender against it).
    QString id() const;

private:
    TeacherCurrentUser() = default;

    // The transports and frame observers read the id from their own threads.
    Guarded<TeacherUserInfo> m_info;
};
