// The classroom container window: title bar, mode area and the role's class window.
#pragma once

#include <QWidget>

class UserList;
struct ClassInfoEntity;

class WidgetClassRoom : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetClassRoom(QWidget *parent = nullptr);
    ~WidgetClassRoom() override;

    void startClass(const QString &classId);
    QString classId() const { return m_classId; }

    // Fills the roster: teacher, own student, then the other students in the class's order.
    void initUserList(const ClassInfoEntity &classInfo);
    UserList *getUserList() const { return m_userList; }

signals:
    // The roster is gone; holders drop their pointers.
    void signal_releaseUserList();

private:
    QString m_classId;
    UserList *m_userList = nullptr;
};
