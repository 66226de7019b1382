// The settings window (a plain window until the device settings are built).
#pragma once

#include <QWidget>

class SettingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettingWidget(QWidget *parent = nullptr);

public slots:
    // Shows the devices in use; nothing to show yet.
    void slot_showCurrentDevices();
};
