#include "device/QPeltoSettingWidget.h"

#include <QLabel>
#include <QVBoxLayout>

QPeltoSettingWidget::QPeltoSettingWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QPeltoSettingWidget"));
    setWindowTitle(tr("Settings"));
    resize(480, 360);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Settings"), this);
    label->setObjectName(QStringLiteral("labelTitle"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
