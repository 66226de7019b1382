#include "device/DeviceSettingInClassWidget.h"

DeviceSettingInClassWidget::DeviceSettingInClassWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DeviceSettingInClassWidget"));
    hide();
}

DeviceSettingInClassWidget::~DeviceSettingInClassWidget() = default;
