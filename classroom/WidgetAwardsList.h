// The teacher's list of students to praise (a placeholder with the list's signals until awards are built).
#pragma once

#include <QList>
#include <QWidget>

class UserList;

class WidgetAwardsList : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetAwardsList(QWidget *parent = nullptr);

    void setUserList(UserList *users) { m_users = users; }

signals:
    void signal_awardsWidgetClose();
    void signal_sendPraise(QList<QString> uids);

private:
    UserList *m_users = nullptr; // not owned
};
