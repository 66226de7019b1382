#include "chat/WidgetSendHelpdeskMsgSuccess.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WidgetSendHelpdeskMsgSuccess::WidgetSendHelpdeskMsgSuccess(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetSendHelpdeskMsgSuccess"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Your helpdesk message was sent."), this);
    label->setObjectName(QStringLiteral("labelSent"));
    layout->addWidget(label);
    auto *close = new QPushButton(tr("OK"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
}

WidgetSendHelpdeskMsgSuccess::~WidgetSendHelpdeskMsgSuccess() = default;
