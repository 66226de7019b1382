// Base of the monitor panel's tabs that address checked class members: the class id and one box per member.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QVBoxLayout;
class UserCheckBox;
class UserList;

class MonitorMemberTab : public QWidget
{
    Q_OBJECT
public:
    // withMemberType: the boxes also carry the member's type.
    explicit MonitorMemberTab(QWidget *parent = nullptr, bool withMemberType = false);

    // Stores the class id and adds one box per roster member in roster order; earlier boxes stay.
    void setUsers(UserList *roster, const QString &classId);

    QString classId() const { return m_classId; }
    QList<UserCheckBox *> memberBoxes() const { return m_boxes; }

protected:
    // The boxes checked now, in list order.
    QList<UserCheckBox *> checkedBoxes() const;
    // Adds the tab's send button below what the tab laid out so far.
    QPushButton *addSendButton();

    QString m_classId;
    QList<UserCheckBox *> m_boxes;

private:
    QVBoxLayout *m_memberLayout = nullptr;
    bool m_withMemberType = false;
};
