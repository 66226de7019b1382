// The pre-class device test window (a plain window until the device test is built).
#pragma once

#include <QWidget>

class DeviceDetectingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceDetectingWidget(QWidget *parent = nullptr);
};
