// The check box of one class member: the member's name as its text, with the member's uid and role.
#pragma once

#include <QCheckBox>
#include <QString>

class UserCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit UserCheckBox(const QString &text, QWidget *parent = nullptr);

    void setUid(const QString &uid) { m_uid = uid; }
    QString getUid() const { return m_uid; }
    // 1 student, 2 teacher.
    void setUserType(int type) { m_userType = type; }
    int getUserType() const { return m_userType; }

signals:
    void signal_stateChanged(QString uid, bool bChecked);

public slots:
    void slot_stateChanged(int arg);

private:
    QString m_uid;
    int m_userType = 0;
};
