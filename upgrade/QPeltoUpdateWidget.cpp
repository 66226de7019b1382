#include "upgrade/QPeltoUpdateWidget.h"

QPeltoUpdateWidget::QPeltoUpdateWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QPeltoUpdateWidget"));
}
