/*
 * Drives a form that fetches a member's devices and orders a switch to one of them. Two records
 * carry the state: m_responseDevice holds the last device lists received, and m_switchDevice
 * gathers the command as the combo handlers fill in uid, device type and device. setUsers must
 * come first; until then both buttons return without sending. The usual path is to choose a
 * member, request the devices, receive them in slot_responseDevice, pick a type and a device, and
 * submit.
 */
#include "classroom/WidgetSwitchDevice.h"

#include "classroom/ClassSession.h"
#include "protocol/RequestDeivceInfo.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compact(const QVector<DeviceItem> &devices)
{
    QJsonArray array;
    for (const DeviceItem &device : devices)
        array.append(device.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

WidgetSwitchDevice::WidgetSwitchDevice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetSwitchDevice"));
    m_comboRole = new QComboBox(this);
    m_comboRole->setObjectName(QStringLiteral("comboBox_role"));
    m_comboDeviceType = new QComboBox(this);
    m_comboDeviceType->setObjectName(QStringLiteral("comboBox_deviceType"));
    // In device-type order: index i is type i + 1.
    m_comboDeviceType->addItems({tr("speaker"), tr("microphone"), tr("camera")});
    // The handlers are not connected yet, so the type of the preselected first entry is stored by
    // hand: index 0 gives type 1, speaker.
    m_switchDevice.deviceType = m_comboDeviceType->currentIndex() + 1;
    m_comboDeviceName = new QComboBox(this);
    m_comboDeviceName->setObjectName(QStringLiteral("comboBox_deviceName"));
    m_btnGetDeviceInfo = new QPushButton(tr("Get devices"), this);
    m_btnGetDeviceInfo->setObjectName(QStringLiteral("btnGetDeviceInfo"));
    m_btnSubmit = new QPushButton(tr("Switch"), this);
    m_btnSubmit->setObjectName(QStringLiteral("btnSubmit"));

    auto *form = new QFormLayout(this);
    form->addRow(tr("Member"), m_comboRole);
    form->addRow(QString(), m_btnGetDeviceInfo);
    form->addRow(tr("Device type"), m_comboDeviceType);
    form->addRow(tr("Device"), m_comboDeviceName);
    form->addRow(QString(), m_btnSubmit);

    connect(m_comboRole, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &WidgetSwitchDevice::on_comboBox_role_currentIndexChanged);
    connect(m_comboDeviceType, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &WidgetSwitchDevice::on_comboBox_deviceType_currentIndexChanged);
    connect(m_comboDeviceName, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &WidgetSwitchDevice::on_comboBox_deviceName_currentIndexChanged);
    connect(m_btnGetDeviceInfo, &QPushButton::clicked, this, &WidgetSwitchDevice::on_btnGetDeviceInfo_clicked);
    connect(m_btnSubmit, &QPushButton::clicked, this, &WidgetSwitchDevice::on_btnSubmit_clicked);
    // The request leaves through the session, but the answer comes back through this shared
    // dispatcher's signal.
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveResponseDeviceInfo, this,
        &WidgetSwitchDevice::slot_responseDevice);
}

void WidgetSwitchDevice::setUsers(UserList *roster, ClassSession &session)
{
    m_userList = roster;
    m_session = &session;
    m_classId = session.classId();
    if (roster == nullptr)
        return;
    // The first entry added to an empty combo becomes current and runs the role handler at once,
    // so m_userList must already be set. That handler uses the row as an index into the roster, so
    // rows have to follow roster order.
    for (const Utility::UserInfo &member : roster->getUserInfos())
        m_comboRole->addItem(member.uid + QStringLiteral(" - ") + member.name);
}

QString WidgetSwitchDevice::deviceTypeName(int deviceType, int memberType)
{
    const bool teacher = memberType == UserList::kTeacherType;
    switch (deviceType) {
    case 1:
        return teacher ? QStringLiteral("speaker") : QStringLiteral("扬声器");
    case 2:
        return teacher ? QStringLiteral("microphone") : QStringLiteral("麦克风");
    case 3:
        return teacher ? QStringLiteral("camera") : QStringLiteral("摄像头");
    default:
        return QString();
    }
}

// Gives a copy of the last received list for that type; a type outside 1 to 3 gives an empty list.
QVector<DeviceItem> WidgetSwitchDevice::devicesOfType(int deviceType) const
{
    switch (deviceType) {
    case 1:
        return m_responseDevice.speackers;
    case 2:
        return m_responseDevice.microphones;
    case 3:
        return m_responseDevice.cameras;
    default:
        return {};
    }
}

void WidgetSwitchDevice::on_comboBox_role_currentIndexChanged(int index)
{
    if (m_userList == nullptr)
        return;
    m_switchDevice.uid = m_userList->at(index).uid;
    // The lists go before the names: clearing a filled combo reports index -1 to the name handler,
    // which then stores an empty device. With an empty device id, on_btnSubmit_clicked sends
    // nothing until the new member's devices arrive.
    m_responseDevice.speackers.clear();
    m_responseDevice.microphones.clear();
    m_responseDevice.cameras.clear();
    // Clearing the names clears the chosen device too, so another member never gets this one's device.
    m_comboDeviceName->clear();
}

void WidgetSwitchDevice::on_comboBox_deviceType_currentIndexChanged(int index)
{
    m_switchDevice.deviceType = index + 1;
    qInfo().noquote() << QStringLiteral("<switchDevice> deviceType changed, index:") + QString::number(index)
            + QStringLiteral(" deviceType:") + QString::number(m_switchDevice.deviceType);
    // Shows the new type from the response already held, without asking the member again.
    fillForDeviceType();
}

void WidgetSwitchDevice::fillForDeviceType()
{
    switch (m_switchDevice.deviceType) {
    case 1:
        fillDeviceNames(m_responseDevice.curSpeakerId, m_responseDevice.speackers);
        break;
    case 2:
        fillDeviceNames(m_responseDevice.curMicrophoneId, m_responseDevice.microphones);
        break;
    case 3:
        fillDeviceNames(m_responseDevice.curCameraId, m_responseDevice.cameras);
        break;
    default:
        break;
    }
}

// The name handler looks the index up in the stored list for the current device type, not in this
// argument, so callers must pass that same list or the names shown and the device stored will
// differ. For ids a, b, c and curId b, curIndex ends as 1.
void WidgetSwitchDevice::fillDeviceNames(const QString &curId, const QVector<DeviceItem> &devices)
{
    qInfo().noquote() << QStringLiteral("<switchDevice> clear comboBox_deviceName, curId:") + curId;
    int curIndex = 0;
    {
        // The name handler runs once below, for the device finally selected.
        const QSignalBlocker blocker(m_comboDeviceName);
        m_comboDeviceName->clear();
        for (int i = 0; i < devices.size(); ++i) {
            const DeviceItem &device = devices.at(i);
            qInfo().noquote() << QStringLiteral("<switchDevice> add DeviceItem index:%1, json:%2")
                                     .arg(i)
                                     .arg(compact(device.toJson()));
            m_comboDeviceName->addItem(device.deviceName);
            if (device.deviceId == curId)
                curIndex = i;
        }
        qInfo().noquote() << QStringLiteral("<switchDevice> set current index, curIndex:") + QString::number(curIndex);
        m_comboDeviceName->setCurrentIndex(curIndex);
    }
    // The blocked signals stored nothing, so the choice is recorded here. With an empty list the
    // index is still 0, which getDeviceItem turns into an empty device, wiping the earlier choice.
    on_comboBox_deviceName_currentIndexChanged(curIndex);
}

DeviceItem WidgetSwitchDevice::getDeviceItem(int index, const QVector<DeviceItem> &devices) const
{
    qInfo().noquote() << QStringLiteral("<switchDevice> getDeviceItem , index:") + QString::number(index)
            + QStringLiteral(" devices:") + compact(devices);
    // Index -1 comes from a cleared combo and 0 can come with an empty list, so both ends are
    // checked.
    if (index >= 0 && index < devices.size())
        return devices.at(index);
    return DeviceItem();
}

void WidgetSwitchDevice::on_comboBox_deviceName_currentIndexChanged(int index)
{
    qInfo().noquote() << QStringLiteral("<switchDevice> deviceName changed, index:") + QString::number(index)
            + QStringLiteral(" deviceType:") + QString::number(m_switchDevice.deviceType);
    DeviceItem device;
    if (m_switchDevice.deviceType >= 1 && m_switchDevice.deviceType <= 3)
        device = getDeviceItem(index, devicesOfType(m_switchDevice.deviceType));
    qInfo().noquote() << QStringLiteral("<switchDevice> finded DeviceItem json:") + compact(device.toJson());
    // Overwritten even when no device was found, so an earlier device id cannot linger in the
    // command.
    m_switchDevice.deviceId = device.deviceId;
    m_switchDevice.deviceName = device.deviceName;
}

void WidgetSwitchDevice::on_btnGetDeviceInfo_clicked()
{
    qInfo() << "<switchDevice> start on_btnGetDeviceInfo_clicked";
    if (m_session == nullptr)
        return;
    // This record is only built for the log line; the session itself is given just the uid.
    RequestDeivceInfo data;
    data.classid = m_classId;
    data.uid = m_switchDevice.uid;
    m_session->requestDeviceInfo(data.uid);
    qInfo().noquote() << QStringLiteral("<switchDevice> sent %1 to request device info. strJson:%2")
                             .arg(data.uid, compact(data.toJson()));
}

void WidgetSwitchDevice::slot_responseDevice(const ImMsgInfo &info, const ResponseDeviceInfo &response)
{
    Q_UNUSED(info)
    qInfo() << "<switchDevice> start slot_responseDevice";
    // Stored before the refill, because fillForDeviceType and the name handler both read the lists
    // from here. The member's current device of the chosen type ends up preselected.
    m_responseDevice = response;
    fillForDeviceType();
    qInfo().noquote() << QStringLiteral("<switchDevice> receiveDevices json:") + compact(m_responseDevice.toJson());
}

void WidgetSwitchDevice::on_btnSubmit_clicked()
{
    // An empty id means no device is chosen. Checking the roster covers the session too, since
    // setUsers stores both together.
    if (m_switchDevice.deviceId.isEmpty() || m_userList == nullptr)
        return;
    const int memberType = m_userList->getUserType(m_switchDevice.uid);
    const QString name = deviceTypeName(m_switchDevice.deviceType, memberType);
    // The alert is worded for the member who receives it: a teacher with type 3 reads "Your camera
    // has an exception, System will reconnect for you!", while other member types get the Chinese
    // sentence.
    m_switchDevice.alertMsg = memberType == UserList::kTeacherType
        ? QStringLiteral("Your ") + name + QStringLiteral(" has an exception, System will reconnect for you!")
        : QStringLiteral("系统检测到您的") + name + QStringLiteral("有异常，即将为您重新连接！");
    m_switchDevice.classid = m_classId;
    m_session->switchMemberDevice(m_switchDevice);
}
