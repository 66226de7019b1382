#include "chat/WidgetHelpdeskStudent.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>

WidgetHelpdeskStudent::WidgetHelpdeskStudent(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetHelpdeskStudent"));
    auto *layout = new QVBoxLayout(this);
    const QStringList issues {tr("I cannot hear the teacher"), tr("The teacher cannot hear me"),
        tr("I cannot see the teacher"), tr("The lesson material does not show")};
    for (int i = 0; i < issues.size(); ++i) {
        auto *box = new QCheckBox(issues.at(i), this);
        box->setObjectName(QStringLiteral("checkIssue%1").arg(i + 1));
        layout->addWidget(box);
        m_issues.append(box);
    }
    auto *send = new QPushButton(tr("Send"), this);
    send->setObjectName(QStringLiteral("btnSend"));
    layout->addWidget(send);
    connect(send, &QPushButton::clicked, this, &WidgetHelpdeskStudent::send);
}

WidgetHelpdeskStudent::~WidgetHelpdeskStudent() = default;

void WidgetHelpdeskStudent::send()
{
    QVector<int> tags;
    for (int i = 0; i < m_issues.size(); ++i) {
        if (m_issues.at(i)->isChecked())
            tags.append(i + 1);
    }
    qInfo().noquote() << QStringLiteral("<Helpdesk> request of class %1, tags:").arg(m_classId) << tags;
    hide();
    emit signal_sentHelpdeskMsg(tags);
}
