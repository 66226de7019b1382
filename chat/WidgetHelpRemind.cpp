#include "chat/WidgetHelpRemind.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

WidgetHelpRemind::WidgetHelpRemind(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetHelpRemind"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Your request was sent. While you wait, these steps often help:"), this);
    title->setObjectName(QStringLiteral("labelRemindTitle"));
    layout->addWidget(title);
    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("textRemedy"));
    // Self-help pages are our own files; links in them stay inside the reminder.
    m_text->setOpenExternalLinks(false);
    layout->addWidget(m_text);
    auto *close = new QPushButton(tr("OK"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
}

WidgetHelpRemind::~WidgetHelpRemind() = default;

void WidgetHelpRemind::setRemedyText(const QString &html)
{
    m_html = html;
    m_text->setHtml(html);
}
