/*
 * Answers each uid query from the live roster on every call, giving an empty result once the list
 * is released or, for the own user, while no index is set.
 */
#include "session/UserListRoster.h"

#include "session/UserList.h"

UserListRoster::UserListRoster(UserList *list, QObject *parent)
    : ClassRoster(parent)
    , m_list(list)
{ }

UserListRoster::~UserListRoster() = default;

QString UserListRoster::currentUserUid() const
{
    if (m_list == nullptr || m_list->getCurUserIdx() < 0)
        return QString();
    return m_list->at(m_list->getCurUserIdx()).uid;
}

QStringList UserListRoster::memberUids() const
{
    QStringList uids;
    if (m_list == nullptr)
        return uids;
    for (const Utility::UserInfo &info : m_list->getUserInfos())
        uids << info.uid;
    return uids;
}
