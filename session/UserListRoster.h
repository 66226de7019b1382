// The class roster as the messaging transports read it, over the roster of the running class.
#pragma once

#include "session/ClassRoster.h"

class UserList;

class UserListRoster : public ClassRoster
{
    Q_OBJECT
public:
    // list: not owned; release() drops it before the roster goes.
    explicit UserListRoster(UserList *list, QObject *parent = nullptr);
    ~UserListRoster() override;

    QString currentUserUid() const override;
    QStringList memberUids() const override;
    void release() { m_list = nullptr; }

private:
    UserList *m_list = nullptr;
};
