// The teacher's REST facade: its login and the few calls only the teacher's windows make.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class EntityNetworkReplyHolder;

// GUI thread only, no state. Every call is a POST with a 15000 ms time-out and returns a new holder
// whose Qt parent is the given object.
class TeacherApis : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(TeacherApis)
public:
    EntityNetworkReplyHolder *login(QObject *parent, const QString &userName, const QString &password);
    // The same login with the password's MD5 digest (32 lower-case hex digits), as a remembered login keeps it.
    EntityNetworkReplyHolder *loginWithDigest(QObject *parent, const QString &userName, const QString &digest);
    EntityNetworkReplyHolder *getClassMsgForTeacher(QObject *parent);
    EntityNetworkReplyHolder *getHeartbeatInterval(QObject *parent);
    EntityNetworkReplyHolder *getServerTime(QObject *parent);
    EntityNetworkReplyHolder *wakeUpH5(QObject *parent, int classId);
    // duration: the class window's class-time counter.
    EntityNetworkReplyHolder *backupHeartbeat(QObject *parent, int classId, int duration);

private:
    TeacherApis() = default;
};
