/*
 * Shows one day as a date label, worked out from epoch seconds in local time; each setDate call
 * replaces the previous text.
 */
#include "home/ClassTimeItem.h"

#include "ui_ClassTimeItem.h"

#include "core/TimeUtil.h"

#include <QDateTime>

ClassTimeItem::ClassTimeItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ClassTimeItem>())
{
    ui->setupUi(this);
}

ClassTimeItem::~ClassTimeItem() = default;

void ClassTimeItem::setDate(int timestamp)
{
    qInfo("timestamp:%d", timestamp);
    ui->labelTime->setText(formatDate(QDateTime::fromSecsSinceEpoch(timestamp), QStringLiteral("dd/MM/yyyy")));
}
