#include "login/WidgetRegister.h"

#include <QPushButton>
#include <QVBoxLayout>

WidgetRegister::WidgetRegister(QWidget *parent)
    : BaseMainWidget(parent)
{
    setObjectName(QStringLiteral("WidgetRegister"));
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
    connect(close, &QPushButton::clicked, this, &WidgetRegister::signal_closeWidget);
}

void WidgetRegister::showAt(const QPoint &pos)
{
    move(pos);
    show();
}
