// Support tool inside a class: sends members re-entry, system-message, video-profile and device commands and
// switches the class's real-time engine. Nothing in the program creates one; the class window feeds one it holds.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QString>

class QComboBox;
class QPushButton;
class QTabWidget;
class ClassSession;
class UserList;
class WidgetReEnter;
class WidgetSendSysMsg;
class WidgetSetVideoProfile;
class WidgetSwitchDevice;
class WidgetSwitchSDKMsg;

class MonitorPanel : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit MonitorPanel(QWidget *parent = nullptr);
    ~MonitorPanel() override;

    // Hands the roster and the class, whose session sends the tabs' commands, to the four member tabs; a
    // second call adds every member again.
    void setUsers(UserList *roster, ClassSession &session);

    WidgetReEnter *reEnterTab() const { return m_reEnter; }
    WidgetSendSysMsg *sysMsgTab() const { return m_sysMsg; }
    WidgetSetVideoProfile *videoProfileTab() const { return m_videoProfile; }
    WidgetSwitchDevice *switchDeviceTab() const { return m_switchDevice; }
    WidgetSwitchSDKMsg *switchSdkTab() const { return m_switchSdk; }

signals:
    // The engine kind picked for this client.
    void signal_SwitchSDK(int sdkType);
    // The engine kind the class's members are to switch to.
    void signal_switchMembersTo(int sdkKind);

public slots:
    void updateSDK(int sdkType);
    void onSwitchSDKResult(int uid, int code);
    void on_tabWidget_currentChanged(int index);
    void on_btnTopMost_clicked();
    void on_btnMin_clicked();
    void on_comboSDKs_currentIndexChanged(const QString &arg1);
    void onSwitchRemoteTo(const QString &sdk);

private:
    void selectSdkQuietly(const QString &name);

    QTabWidget *m_tabWidget = nullptr;
    QPushButton *m_btnTopMost = nullptr;
    QPushButton *m_btnMin = nullptr;
    QComboBox *m_comboSDKs = nullptr;
    WidgetReEnter *m_reEnter = nullptr;
    WidgetSendSysMsg *m_sysMsg = nullptr;
    WidgetSetVideoProfile *m_videoProfile = nullptr;
    WidgetSwitchDevice *m_switchDevice = nullptr;
    WidgetSwitchSDKMsg *m_switchSdk = nullptr;
};
