/*
 * Keeps a panel with one combo box per device kind and activates the device whose row becomes
 * current. The row moves by the user's hand, by a refill after a device change, by a switch
 * message from the class or by a signal carrying stored names; each way ends in applyItem, usually
 * through the box's index signal. Those signals are connected and disconnected by hand, so that
 * fillList can decide whether filling a box also activates a device. Incoming switch messages wait
 * in m_pending for a short delay before they move a box.
 */
#include "device/DeviceSettingInClassWidget.h"

#include "core/ActionLog.h"
#include "core/EventRecord.h"
#include "core/SignalQueueMgr.h"
#include "device/DeviceTestRun.h"
#include "device/DeviceTestState.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/DeviceDetectingUtil.h"
#include "session/AppContext.h"
#include "session/GlobalCurrentUser.h"

#include "ui_DeviceSettingInClassWidget.h"

#include <QComboBox>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// One replacement timer function is shared by all panels; while it is empty, QTimer::singleShot
// does the work.
DeviceSettingInClassWidget::SingleShot &singleShot()
{
    static DeviceSettingInClassWidget::SingleShot current;
    return current;
}

} // namespace

void DeviceSettingInClassWidget::setSingleShot(SingleShot next)
{
    singleShot() = std::move(next);
}

DeviceSettingInClassWidget::DeviceSettingInClassWidget(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::DeviceSettingInClassWidget>())
{
    ui->setupUi(this);
    // The window's name where the system lists windows: the panel's own title, not the form's.
    setWindowTitle(ui->label->text());
    setResizable(false);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);

    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    connect(registry, &DeviceDetectingUtil::signal_deviceStateChange, this,
        &DeviceSettingInClassWidget::slot_deviceStateChange);
    // The first fill selects the stored devices while the index signals are still unconnected, so
    // opening the panel switches nothing.
    for (int kind : {PELTO_DEVICE_SPEAKER, PELTO_DEVICE_MICROPHONE, PELTO_DEVICE_CAMERA})
        fillList(kind, false);

    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveSwitchDevice, this,
        &DeviceSettingInClassWidget::slot_receiveSwitchDevice);
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_syncDevices, this,
        &DeviceSettingInClassWidget::slot_setDeviceFromConfig);
}

DeviceSettingInClassWidget::~DeviceSettingInClassWidget() = default;

// Gives null for a kind that has no box; slot_deviceStateChange and slot_switchDevice rely on this
// to ignore such kinds.
QComboBox *DeviceSettingInClassWidget::comboFor(int kind) const
{
    switch (kind) {
    case PELTO_DEVICE_SPEAKER:
        return ui->AiBoxPlayer;
    case PELTO_DEVICE_MICROPHONE:
        return ui->AiBoxMicro;
    case PELTO_DEVICE_CAMERA:
        return ui->AiBoxCamera;
    default:
        return nullptr;
    }
}

void DeviceSettingInClassWidget::connectList(int kind)
{
    void (DeviceSettingInClassWidget::*apply)(int) = nullptr;
    switch (kind) {
    case PELTO_DEVICE_SPEAKER:
        apply = &DeviceSettingInClassWidget::on_AiBoxPlayerCurrentIndexChanged;
        break;
    case PELTO_DEVICE_MICROPHONE:
        apply = &DeviceSettingInClassWidget::on_AiBoxMicroCurrentIndexChanged;
        break;
    case PELTO_DEVICE_CAMERA:
        apply = &DeviceSettingInClassWidget::on_AiBoxCameraCurrentIndexChanged;
        break;
    default:
        return;
    }
    // Without this, a refilled list would hold two connections and activate a device twice for one
    // change of row.
    disconnectList(kind);
    m_listConnections[kind] = connect(comboFor(kind), QOverload<int>::of(&QComboBox::currentIndexChanged), this, apply);
}

void DeviceSettingInClassWidget::disconnectList(int kind)
{
    // Taking the connection also removes it from the map, so a second call finds an empty one and
    // does nothing.
    const QMetaObject::Connection connection = m_listConnections.take(kind);
    if (connection)
        disconnect(connection);
}

// A refresh connects the signal between filling and selecting, so that selecting the stored device
// activates it; the first fill connects it last, so nothing is activated. A null or empty list
// leaves the box empty.
void DeviceSettingInClassWidget::fillList(int kind, bool refresh)
{
    QComboBox *box = comboFor(kind);
    // The box may still be connected here; the -1 it then reports is dropped by applyItem.
    box->clear();
    const DeviceEntryList *list = DeviceDetectingUtil::instance()->getDeviceList(kind);
    if (!list || list->isEmpty())
        return;
    disconnectList(kind);
    addDeviceItems(box, *list);
    if (refresh)
        connectList(kind);
    // Adding the first item has already made row 0 current. On a refresh, a stored device on row 2
    // moves the box from 0 to 2 and the signal applies it; one on row 0 moves nothing and needs
    // the explicit call below.
    selectStoredDevice(box, kind, *list);

    if (!refresh) {
        connectList(kind);
        return;
    }
    // Nothing moved: the first item is applied explicitly, so a refresh always applies and stores.
    if (box->currentIndex() == 0)
        applyItem(kind, 0);
}

void DeviceSettingInClassWidget::on_AiBoxPlayerCurrentIndexChanged(int index)
{
    applyItem(PELTO_DEVICE_SPEAKER, index);
}

void DeviceSettingInClassWidget::on_AiBoxMicroCurrentIndexChanged(int index)
{
    applyItem(PELTO_DEVICE_MICROPHONE, index);
}

void DeviceSettingInClassWidget::on_AiBoxCameraCurrentIndexChanged(int index)
{
    qInfo().noquote() << QStringLiteral("<CameraIdx> CameraCurrentIndexChanged, index:%1").arg(index);
    applyItem(PELTO_DEVICE_CAMERA, index);
}

// A negative index means an emptied box and is no choice. m_chosen changes only when an entry was
// activated; otherwise the earlier one stays.
void DeviceSettingInClassWidget::applyItem(int kind, int index)
{
    if (index < 0)
        return;
    if (const std::optional<DeviceEntry> entry = activateListedDevice(kind, index, true))
        m_chosen[kind] = *entry;
}

// Which device changed, and how, does not matter: the whole list of that kind is read again and
// the selected device is activated anew.
void DeviceSettingInClassWidget::slot_deviceStateChange(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState)
{
    Q_UNUSED(deviceId)
    Q_UNUSED(deviceState)
    if (comboFor(type))
        fillList(type, true);
}

// Accepts a request only when it names this user and the current class, records it as an event and
// schedules the switch. Just one request is held: a second within the delay replaces the first,
// and both timers then act on the newer one.
void DeviceSettingInClassWidget::slot_receiveSwitchDevice(const ImMsgInfo &info, const SwitchDevice &deviceInfo)
{
    if (deviceInfo.uid.isEmpty() || deviceInfo.uid != GlobalCurrentUser::uid())
        return;
    // Only the class being taught may switch this member's devices.
    const QString currentClass = AppContext::instance()->curClassId();
    if (currentClass.isEmpty() || deviceInfo.classid != currentClass) {
        qWarning().noquote() << QStringLiteral("<switchDevice> dropped: class %1 is not the current class, sender:%2")
                                    .arg(deviceInfo.classid, info.uid);
        return;
    }
    m_pending = deviceInfo;
    qInfo().noquote() << "<switchDevice> slot_receiveSwitchDevice, strJsoin:"
                      << QString::fromUtf8(QJsonDocument(deviceInfo.toJson()).toJson(QJsonDocument::Compact));

    const QJsonObject remark {
        {QStringLiteral("device_type"), deviceInfo.deviceType}, {QStringLiteral("device_name"), deviceInfo.deviceName}};
    EventRecord event(269, QStringLiteral("it_monitor"));
    event.text(QStringLiteral("room"), deviceInfo.classid)
        .number(QStringLiteral("type"), 4)
        .json(QStringLiteral("remark"), QString::fromUtf8(QJsonDocument(remark).toJson(QJsonDocument::Compact)));
    // A user id that is a whole number is written as a number, so "1024" becomes 1024, while "a17"
    // stays text.
    bool whole = false;
    const qint64 user = deviceInfo.uid.toLongLong(&whole);
    if (whole)
        event.number(QStringLiteral("user"), user);
    else
        event.text(QStringLiteral("user"), deviceInfo.uid);
    event.write();

    // This panel is the timer's context, so a panel destroyed during the delay receives no late
    // call.
    auto run = [this] { slot_switchDevice(); };
    if (singleShot())
        singleShot()(kSwitchDelayMs, this, run);
    else
        QTimer::singleShot(kSwitchDelayMs, this, run);
}

void DeviceSettingInClassWidget::slot_switchDevice()
{
    qInfo().noquote() << QStringLiteral("<switchDevice> deviceType:%1, deviceId:%2, deviceName:%3")
                             .arg(m_pending.deviceType)
                             .arg(m_pending.deviceId, m_pending.deviceName);
    QComboBox *box = comboFor(m_pending.deviceType);
    if (!box)
        return;
    // The row is found by its displayed name; the id serves only the log line. An unlisted name
    // changes nothing, and a device that is already current is not activated again, since the box
    // does not move.
    const int index = box->findText(m_pending.deviceName);
    if (index >= 0)
        box->setCurrentIndex(index);
}

// The loop reads names[kind - 1], so the kinds must be 1, 2 and 3 in the order speaker,
// microphone, camera, the same order as the array. A name that is not listed leaves its box as it
// is.
void DeviceSettingInClassWidget::slot_setDeviceFromConfig(
    QString speakerName, QString microphoneName, QString cameraName)
{
    const QString names[] = {speakerName, microphoneName, cameraName};
    for (int kind = PELTO_DEVICE_SPEAKER; kind <= PELTO_DEVICE_CAMERA; ++kind) {
        QComboBox *box = comboFor(kind);
        const int index = box->findText(names[kind - 1]);
        if (index >= 0)
            box->setCurrentIndex(index);
    }
}

// The panel is only hidden: it keeps its lists and goes on handling device changes and switch
// requests.
void DeviceSettingInClassWidget::on_closePushButton_clicked()
{
    hide();
}
