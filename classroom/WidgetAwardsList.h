// The teacher's "Trophy distribution" panel: a row per student of the class, checked while in the
// channel; "Send" hands the checked uids, in the order they were checked, to the class window and closes it.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QList>
#include <QString>

#include <memory>

class ClassMembers;
class StudentAwardsListItem;
class UserList;

namespace Ui {
class WidgetAwardsList;
}

class WidgetAwardsList : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetAwardsList(QWidget *parent = nullptr);
    ~WidgetAwardsList() override;

    // Makes the rows once, from the roster; the teacher gets none. A row starts checked when its member is
    // in the channel as the class's member rows say (without them, as the roster's record says).
    void setUserList(UserList *users, const ClassMembers *memberRows = nullptr);

    QList<QString> selection() const { return m_selection; }
    QList<StudentAwardsListItem *> rows() const;

signals:
    void signal_awardsWidgetClose();
    void signal_sendPraise(QList<QString> userList);

public slots:
    void slot_onCheckedState(QString uid, bool state);
    void slot_onUpdateStudentInChannelState(QString uid, bool isInChannel);
    void slot_onUpdateStudentAvatar(QString uid, QString picPath);

private slots:
    void on_btnClose_clicked();
    void on_btnSend_clicked();

private:
    StudentAwardsListItem *rowOf(const QString &uid) const;

    std::unique_ptr<Ui::WidgetAwardsList> ui;
    QList<QString> m_selection;
};
