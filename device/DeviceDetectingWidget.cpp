#include "device/DeviceDetectingWidget.h"

#include <QLabel>
#include <QVBoxLayout>

DeviceDetectingWidget::DeviceDetectingWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DeviceDetectingWidget"));
    setWindowTitle(tr("Device check"));
    resize(480, 360);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Device check"), this);
    label->setObjectName(QStringLiteral("labelTitle"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
