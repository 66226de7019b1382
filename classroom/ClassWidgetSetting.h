// The class window's camera and audio buttons: both open the in-class device panel, and a tooltip over
// the audio button warns whenever the system's list of devices changes.
#pragma once

#include "rtc/AVSDK.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class ClassWidgetSetting;
}

class ClassWidgetSetting : public QWidget
{
    Q_OBJECT
public:
    // Where, what, over which widget and for how long (ms) a tooltip is shown.
    using TooltipShower = std::function<void(const QPoint &, const QString &, QWidget *, int)>;

    explicit ClassWidgetSetting(QWidget *parent = nullptr);
    ~ClassWidgetSetting() override;

    // Tests record the tooltip instead of showing it; an empty function restores QToolTip.
    static void setTooltipShowerForTesting(TooltipShower shower);

signals:
    // Either button: the in-class device panel is wanted.
    void signal_deviceSettingRequested();

public slots:
    void on_btnCamera_clicked();
    void on_btnAudio_clicked();
    void slot_deviceStateChange(QString deviceId, PELTO_DEVICE_TYPE type, int deviceState);

private:
    std::unique_ptr<Ui::ClassWidgetSetting> ui;
};
