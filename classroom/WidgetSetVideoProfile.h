// Monitor tab that sets checked members' video profile (606).
#pragma once

#include "classroom/MonitorMemberTab.h"

#include <QMap>

class QComboBox;

class WidgetSetVideoProfile : public MonitorMemberTab
{
    Q_OBJECT
public:
    explicit WidgetSetVideoProfile(QWidget *parent = nullptr);

    int videoProfile() const { return m_videoProfile; }

public slots:
    void on_btnSendMsg_clicked();
    void on_comboBox_dpi_currentIndexChanged(const QString &arg1);

private:
    QComboBox *m_comboDpi = nullptr;
    QMap<QString, int> m_profiles;
    // 0 holds only until the constructor reads the first entry; from then on it follows the
    // selected resolution, starting at 20 for 240P.
    int m_videoProfile = 0;
};
