/*
 * Turns clicks on two buttons into a single request signal, and turns each device change reported
 * by DeviceDetectingUtil into a tooltip over the audio button. The tooltip goes through one
 * replaceable function shared by all instances of the widget; while that function is empty,
 * QToolTip shows the text.
 */
#include "classroom/ClassWidgetSetting.h"

#include "core/Translatelanguage.h"
#include "rtc/DeviceDetectingUtil.h"
#include "ui_ClassWidgetSetting.h"

#include <QFont>
#include <QToolTip>
#include <QtDebug>

namespace {

constexpr int kAlertMs = 6000;

// Created empty on first use, so QToolTip is the default.
ClassWidgetSetting::TooltipShower &tooltipShower()
{
    static ClassWidgetSetting::TooltipShower shower;
    return shower;
}

} // namespace

ClassWidgetSetting::ClassWidgetSetting(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ClassWidgetSetting>())
{
    ui->setupUi(this);
    connect(DeviceDetectingUtil::instance(), &DeviceDetectingUtil::signal_deviceStateChange, this,
        &ClassWidgetSetting::slot_deviceStateChange);
}

ClassWidgetSetting::~ClassWidgetSetting() = default;

void ClassWidgetSetting::setTooltipShowerForTesting(TooltipShower shower)
{
    tooltipShower() = std::move(shower);
}

void ClassWidgetSetting::on_btnCamera_clicked()
{
    qInfo("signalDeviceSettingInClass");
    emit signal_deviceSettingRequested();
}

void ClassWidgetSetting::on_btnAudio_clicked()
{
    qInfo("signalDeviceSettingInClass");
    emit signal_deviceSettingRequested();
}

void ClassWidgetSetting::slot_deviceStateChange(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState)
{
    // Any change of the lists warns, a device plugged in as well as one pulled out.
    Q_UNUSED(deviceState)
    QString alert = Translatelanguage::instance()->translate(QStringLiteral("pluggedout"), 0);
    // A %1 placeholder in the translated text is blanked here, so the warning names no device. The
    // id and type go to the log only.
    alert.replace(QLatin1String("%1"), QString());
    qInfo().noquote() << QStringLiteral("<DeviceManager> deviceId:%1, type:%2, alert:%3")
                             .arg(deviceId, DeviceDetectingUtil::deviceTypeToString(type), alert);
    QToolTip::setFont(QFont(QString(), 14));
    const QPoint at = ui->btnAudio->mapToGlobal(QPoint(0, 0));
    // Calling an empty std::function throws, hence the test first.
    if (tooltipShower())
        tooltipShower()(at, alert, ui->btnAudio, kAlertMs);
    else
        QToolTip::showText(at, alert, ui->btnAudio, QRect(), kAlertMs);
}
