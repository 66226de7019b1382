#include "whiteboard/studentclasscancelprompt.h"

#include "core/Translatelanguage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

studentclasscancelprompt::studentclasscancelprompt(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("studentclasscancelprompt"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_labelMessage = new QLabel(Translatelanguage::instance()->translate(QStringLiteral("classcanceled"), 0), this);
    m_labelMessage->setObjectName(QStringLiteral("labelMessage"));
    m_labelMessage->setAlignment(Qt::AlignCenter);
    m_labelMessage->setWordWrap(true);
    m_btnOk = new QPushButton(tr("OK"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_labelMessage);
    layout->addWidget(m_btnOk, 0, Qt::AlignHCenter);
    connect(m_btnOk, &QPushButton::clicked, this, &QWidget::close);
    resize(360, 180);
}

studentclasscancelprompt::~studentclasscancelprompt() = default;
