// Monitor tab that asks one member for its devices (603) and switches one of them for the class (605).
#pragma once

#include "protocol/ImMsgInfo.h"
#include "protocol/ResponseDeviceInfo.h"
#include "protocol/SwitchDevice.h"

#include <QVector>
#include <QWidget>

class QComboBox;
class QPushButton;
class ClassSession;
class UserList;

class WidgetSwitchDevice : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetSwitchDevice(QWidget *parent = nullptr);

    // Stores the roster and the class whose session sends the requests and the switch, and adds one member
    // entry per roster member; earlier entries stay.
    void setUsers(UserList *roster, ClassSession &session);
    // Refills the device names from the list and selects the last device whose id is curId (0 when none).
    void fillDeviceNames(const QString &curId, const QVector<DeviceItem> &devices);
    // The device at index, or an empty device outside the list.
    DeviceItem getDeviceItem(int index, const QVector<DeviceItem> &devices) const;
    // The device's name for a member of that type: English for a teacher, Chinese for anyone else.
    static QString deviceTypeName(int deviceType, int memberType);

    SwitchDevice switchRecord() const { return m_switchDevice; }

public slots:
    void on_comboBox_role_currentIndexChanged(int index);
    void on_comboBox_deviceType_currentIndexChanged(int index);
    void on_comboBox_deviceName_currentIndexChanged(int index);
    void on_btnSubmit_clicked();
    void slot_responseDevice(const ImMsgInfo &info, const ResponseDeviceInfo &response);
    void on_btnGetDeviceInfo_clicked();

private:
    void fillForDeviceType();
    QVector<DeviceItem> devicesOfType(int deviceType) const;

    QComboBox *m_comboRole = nullptr;
    QComboBox *m_comboDeviceType = nullptr;
    QComboBox *m_comboDeviceName = nullptr;
    QPushButton *m_btnGetDeviceInfo = nullptr;
    QPushButton *m_btnSubmit = nullptr;
    UserList *m_userList = nullptr;
    QString m_classId;
    ClassSession *m_session = nullptr; // not owned: the class outlives its panel
    SwitchDevice m_switchDevice;
    ResponseDeviceInfo m_responseDevice;
};
