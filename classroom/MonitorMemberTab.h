// Base of the monitor panel's tabs that address checked class members: the class id and one box per member.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class ClassSession;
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

    // Takes the class whose session sends the tab's commands and adds one box per roster member in
    // roster order; earlier boxes stay.
    void setUsers(UserList *roster, ClassSession &session);

    QString classId() const { return m_classId; }
    QList<UserCheckBox *> memberBoxes() const { return m_boxes; }

protected:
    // The boxes checked now, in list order.
    QList<UserCheckBox *> checkedBoxes() const;
    // Adds the tab's send button below what the tab laid out so far.
    QPushButton *addSendButton();

    QString m_classId;
    ClassSession *m_session = nullptr; // not owned: the class outlives its panel
    QList<UserCheckBox *> m_boxes;

private:
    QVBoxLayout *m_memberLayout = nullptr;
    bool m_withMemberType = false;
};
