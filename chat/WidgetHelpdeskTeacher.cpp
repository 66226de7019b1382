#include "chat/WidgetHelpdeskTeacher.h"

#include "session/UserList.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>

WidgetHelpdeskTeacher::WidgetHelpdeskTeacher(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetHelpdeskTeacher"));
    auto *layout = new QVBoxLayout(this);
    m_members = new QVBoxLayout;
    layout->addLayout(m_members);
    auto *send = new QPushButton(tr("Send"), this);
    send->setObjectName(QStringLiteral("btnSend"));
    layout->addWidget(send);
    connect(send, &QPushButton::clicked, this, [this] {
        qInfo().noquote() << QStringLiteral("<Helpdesk> teacher request of class %1").arg(m_classId);
        hide();
        emit signal_sentHelpdeskMsg();
    });
}

WidgetHelpdeskTeacher::~WidgetHelpdeskTeacher() = default;

void WidgetHelpdeskTeacher::setUserList(UserList *roster, const QString &classId)
{
    m_classId = classId;
    while (QLayoutItem *item = m_members->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!roster)
        return;
    for (const Utility::UserInfo &member : roster->getUserInfos()) {
        auto *box = new QCheckBox(member.name, this);
        box->setObjectName(QStringLiteral("checkUser_%1").arg(member.uid));
        m_members->addWidget(box);
    }
}
