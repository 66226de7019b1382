#include "chat/WidgetHelpRemind.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

const QString WidgetHelpRemind::kLeadLine = QStringLiteral(
    "<p style='line-height:150%'>已收到您的反馈，我们将及时为您解决！您可以尝试以下方案解决此类问题：</p>");

WidgetHelpRemind::WidgetHelpRemind(QWidget *parent)
    : BaseMainWidget(parent)
{
    setObjectName(QStringLiteral("WidgetHelpRemind"));
    setWindowTitle(QStringLiteral("Form"));
    resize(550, 500);
    auto *root = new QVBoxLayout(this);
    root->setSpacing(0);
    root->setContentsMargins(1, 1, 1, 1);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget"));
    body->setAttribute(Qt::WA_StyledBackground);
    root->addWidget(body);
    auto *stack = new QVBoxLayout(body);
    stack->setSpacing(0);
    stack->setContentsMargins(0, 0, 0, 0);

    auto *title = new QWidget(body);
    title->setObjectName(QStringLiteral("widgetTitle"));
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(16, 10, 10, 10);
    auto *caption = new QLabel(QStringLiteral("问题反馈"), title);
    caption->setObjectName(QStringLiteral("label_2"));
    titleRow->addWidget(caption);
    titleRow->addStretch();
    auto *close = new QPushButton(title);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFixedSize(20, 20);
    titleRow->addWidget(close);
    stack->addWidget(title);

    auto *content = new QWidget(body);
    content->setObjectName(QStringLiteral("widget_content"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 10, 20, 10);
    m_browser = new QTextBrowser(content);
    m_browser->setObjectName(QStringLiteral("textBrowser"));
    // The pages are our own files; a link in them opens nothing outside.
    m_browser->setOpenLinks(false);
    contentLayout->addWidget(m_browser, 1);
    auto *buttons = new QWidget(content);
    buttons->setObjectName(QStringLiteral("widget_3"));
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto *submit = new QPushButton(QStringLiteral("知道了"), buttons);
    submit->setObjectName(QStringLiteral("btnSubmit"));
    submit->setMinimumHeight(40);
    submit->setMaximumWidth(120);
    buttonRow->addWidget(submit);
    contentLayout->addWidget(buttons);
    stack->addWidget(content, 1);

    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_browser->verticalScrollBar()->setObjectName(QStringLiteral("remindScrollBar"));
    m_browser->verticalScrollBar()->setFixedWidth(10);

    connect(close, &QPushButton::clicked, this, &WidgetHelpRemind::on_btnClose_clicked);
    connect(submit, &QPushButton::clicked, this, &WidgetHelpRemind::on_btnSubmit_clicked);
}

WidgetHelpRemind::~WidgetHelpRemind() = default;

void WidgetHelpRemind::setRemedyText(const QString &text)
{
    m_text = text;
    m_browser->setHtml(kLeadLine + text);
}

void WidgetHelpRemind::on_btnClose_clicked()
{
    close();
}

void WidgetHelpRemind::on_btnSubmit_clicked()
{
    close();
}
