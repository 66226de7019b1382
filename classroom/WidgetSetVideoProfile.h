// Monitor tab that sets checked members' video profile (606).
#pragma once

#include "classroom/MonitorMemberTab.h"

#include <QMap>

class QComboBox;
class QPushButton;

class WidgetSetVideoProfile : public MonitorMemberTab
{
    Q_OBJECT
public:
    explicit WidgetSetVideoProfile(QWidget *parent = nullptr);

    void setUsers(UserList *roster, const QString &classId);
    int videoProfile() const { return m_videoProfile; }

public slots:
    void on_btnSendMsg_clicked();
    void on_comboBox_dpi_currentIndexChanged(const QString &arg1);

private:
    QComboBox *m_comboDpi = nullptr;
    QPushButton *m_btnSendMsg = nullptr;
    QMap<QString, int> m_profiles;
    int m_videoProfile = 0;
};
