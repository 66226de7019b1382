// One row of the trophy list: check box, picture, name and uid of one student.
#pragma once

#include "session/UserList.h"

#include <QWidget>

#include <memory>

namespace Ui {
class StudentAwardsListItem;
}

class StudentAwardsListItem : public QWidget
{
    Q_OBJECT
public:
    explicit StudentAwardsListItem(QWidget *parent = nullptr);
    ~StudentAwardsListItem() override;

    // Copies the member; one already in the channel starts checked.
    // Checked when the member is in the channel.
    void setUserInfo(const Utility::UserInfo &member, bool inChannel);
    void setChecked(bool checked);
    bool isChecked() const;
    void setAvatar(const QString &picture);
    QString uid() const { return m_member.uid; }

signals:
    void signal_checkedState(QString uid, bool state);

private slots:
    void on_checkBox_stateChanged(int arg1);

private:
    std::unique_ptr<Ui::StudentAwardsListItem> ui;
    Utility::UserInfo m_member;
};
