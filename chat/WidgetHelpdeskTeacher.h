// The teacher's helpdesk form: the members a problem concerns (a least form until the helpdesk is built).
#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;
class UserList;

class WidgetHelpdeskTeacher : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetHelpdeskTeacher(QWidget *parent);
    ~WidgetHelpdeskTeacher() override;

    // Keeps the class id and lists the class members to pick.
    void setUserList(UserList *roster, const QString &classId);
    QString classId() const { return m_classId; }

signals:
    // After a request was sent.
    void signal_sentHelpdeskMsg();

private:
    QString m_classId;
    QVBoxLayout *m_members = nullptr;
};
