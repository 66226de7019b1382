// The student's device check wizard over the shade (a plain window until the wizard is built).
#pragma once

#include <QWidget>

class QDeviceDetectingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QDeviceDetectingWidget(QWidget *parent = nullptr);
};
