// The in-class device panel. Stand-in until the in-class device work lands: a hidden panel that the
// classroom shows on request.
#pragma once

#include <QWidget>

class DeviceSettingInClassWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceSettingInClassWidget(QWidget *parent = nullptr);
    ~DeviceSettingInClassWidget() override;
};
