// The small device panel of a live class: speaker, microphone and camera lists that switch the
// engine's devices at once and remember the choice; it also carries out the service's remote switch.
#pragma once

#include "protocol/SwitchDevice.h"
#include "rtc/AVSDK.h"
#include "rtc/DeviceEntry.h"
#include "widgets/BaseMainWidget.h"

#include <QMap>
#include <QMetaObject>

#include <functional>
#include <memory>

namespace Ui {
class DeviceSettingInClassWidget;
}
class QComboBox;
struct ImMsgInfo;

class DeviceSettingInClassWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kSwitchDelayMs = 5000;
    // Runs a call once after ms on the context; tests replace it.
    using SingleShot = std::function<void(int ms, QObject *context, std::function<void()> call)>;
    static void setSingleShot(SingleShot singleShot);

    explicit DeviceSettingInClassWidget(QWidget *parent = nullptr);
    ~DeviceSettingInClassWidget() override;

    SwitchDevice pendingSwitch() const { return m_pending; }
    DeviceEntry chosenDevice(int kind) const { return m_chosen.value(kind); }

    // Apply the item of that index for kind 1, 2 or 3. Connected by hand, not by name, because
    // filling a list cuts and restores the connection.
    void on_AiBoxPlayerCurrentIndexChanged(int index);
    void on_AiBoxMicroCurrentIndexChanged(int index);
    void on_AiBoxCameraCurrentIndexChanged(int index);

public slots:
    void slot_deviceStateChange(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState);
    void slot_receiveSwitchDevice(const ImMsgInfo &info, const SwitchDevice &deviceInfo);
    void slot_switchDevice();
    void slot_setDeviceFromConfig(QString speakerName, QString microphoneName, QString cameraName);
    void on_closePushButton_clicked();

private:
    void fillList(int kind, bool refresh);
    void applyItem(int kind, int index);
    void connectList(int kind);
    void disconnectList(int kind);
    QComboBox *comboFor(int kind) const;

    std::unique_ptr<Ui::DeviceSettingInClassWidget> ui;
    SwitchDevice m_pending;
    QMap<int, DeviceEntry> m_chosen;
    QMap<int, QMetaObject::Connection> m_listConnections;
};
