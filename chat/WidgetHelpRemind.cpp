/*
 * Shows a fixed acknowledgement followed by the given help HTML in a frameless tool window, where
 * both buttons merely close it.
 */
#include "chat/WidgetHelpRemind.h"

#include "ui_WidgetHelpRemind.h"

#include <QScrollBar>

const QString WidgetHelpRemind::kLeadLine = QStringLiteral(
    "<p style='line-height:150%'>已收到您的反馈，我们将及时为您解决！您可以尝试以下方案解决此类问题：</p>");

WidgetHelpRemind::WidgetHelpRemind(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::WidgetHelpRemind>())
{
    ui->setupUi(this);
    // A plain widget paints its sheet's background only when asked to.
    ui->widget->setAttribute(Qt::WA_StyledBackground);
    // Changing window flags hides a visible widget, so this belongs before the first show.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    ui->textBrowser->verticalScrollBar()->setObjectName(QStringLiteral("remindScrollBar"));
    ui->textBrowser->verticalScrollBar()->setFixedWidth(10);
}

WidgetHelpRemind::~WidgetHelpRemind() = default;

QTextBrowser *WidgetHelpRemind::textBrowser() const
{
    return ui->textBrowser;
}

void WidgetHelpRemind::setRemedyText(const QString &text)
{
    // Kept without the lead line, so remedyText() returns just what was passed in.
    m_text = text;
    // Replaces the earlier content, so repeated calls do not pile up.
    ui->textBrowser->setHtml(kLeadLine + text);
}

void WidgetHelpRemind::on_btnClose_clicked()
{
    close();
}

void WidgetHelpRemind::on_btnSubmit_clicked()
{
    close();
}
