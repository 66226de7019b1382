#include "device/SettingWidget.h"

#include <QLabel>
#include <QVBoxLayout>

SettingWidget::SettingWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingWidget"));
    setWindowTitle(tr("Settings"));
    resize(480, 360);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Settings"), this);
    label->setObjectName(QStringLiteral("labelTitle"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

void SettingWidget::slot_showCurrentDevices() { }
