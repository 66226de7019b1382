// Base of the monitor panel's tabs that address checked class members: the class id and one box per member.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;
class UserCheckBox;
class UserList;

class MonitorMemberTab : public QWidget
{
    Q_OBJECT
public:
    explicit MonitorMemberTab(QWidget *parent = nullptr);

    QString classId() const { return m_classId; }
    QList<UserCheckBox *> memberBoxes() const { return m_boxes; }

protected:
    // Stores the class id and adds one box per roster member in roster order; earlier boxes stay.
    void addMemberBoxes(UserList *roster, const QString &classId, bool withMemberType);
    // The form's layout that holds the boxes.
    QVBoxLayout *memberLayout() const { return m_memberLayout; }

    QString m_classId;
    QList<UserCheckBox *> m_boxes;

private:
    QVBoxLayout *m_memberLayout = nullptr;
};
