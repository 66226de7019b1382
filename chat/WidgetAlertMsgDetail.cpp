/*
 * Shows two texts in read-back form: setTexts fills both browsers, the getters return their plain
 * content, and closing hides the panel so that its owner can show it again.
 */
#include "chat/WidgetAlertMsgDetail.h"

#include "ui_WidgetAlertMsgDetail.h"

WidgetAlertMsgDetail::WidgetAlertMsgDetail(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetAlertMsgDetail>())
{
    ui->setupUi(this);
    // setWindowFlags also hides the widget, so the owner has to call show explicitly.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

WidgetAlertMsgDetail::~WidgetAlertMsgDetail() = default;

void WidgetAlertMsgDetail::setTexts(const QString &problem, const QString &response)
{
    ui->textBrowserProblem->setPlainText(problem);
    ui->textBrowserResponse->setPlainText(response);
}

QString WidgetAlertMsgDetail::problemText() const
{
    return ui->textBrowserProblem->toPlainText();
}

QString WidgetAlertMsgDetail::responseText() const
{
    return ui->textBrowserResponse->toPlainText();
}

void WidgetAlertMsgDetail::on_btnClose_clicked()
{
    hide();
}
