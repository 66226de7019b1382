#include "chat/WidgetSendHelpdeskMsgSuccess.h"

#include "ui_WidgetSendHelpdeskMsgSuccess.h"

WidgetSendHelpdeskMsgSuccess::WidgetSendHelpdeskMsgSuccess(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::WidgetSendHelpdeskMsgSuccess>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

WidgetSendHelpdeskMsgSuccess::~WidgetSendHelpdeskMsgSuccess() = default;

void WidgetSendHelpdeskMsgSuccess::on_btnOk_clicked()
{
    close();
}
