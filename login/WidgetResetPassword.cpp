#include "login/WidgetResetPassword.h"

#include <QPushButton>
#include <QVBoxLayout>

WidgetResetPassword::WidgetResetPassword(QWidget *parent)
    : BaseMainWidget(parent)
{
    setObjectName(QStringLiteral("WidgetResetPassword"));
    setResizable(false);
    resize(420, 560);
    auto *layout = new QVBoxLayout(this);
    auto *back = new QPushButton(tr("Back to login"), this);
    back->setObjectName(QStringLiteral("btnReturnLogin"));
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    layout->addStretch();
    layout->addWidget(back);
    layout->addWidget(close);
    connect(back, &QPushButton::clicked, this, [this] { emit signal_returnLogin(QString(), QString()); });
    connect(close, &QPushButton::clicked, this, &WidgetResetPassword::signal_closeWidget);
}

void WidgetResetPassword::showAt(const QPoint &pos)
{
    move(pos);
    show();
}
