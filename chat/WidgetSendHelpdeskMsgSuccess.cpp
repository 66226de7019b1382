#include "chat/WidgetSendHelpdeskMsgSuccess.h"

#include "ui_WidgetSendHelpdeskMsgSuccess.h"

WidgetSendHelpdeskMsgSuccess::WidgetSendHelpdeskMsgSuccess(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::WidgetSendHelpdeskMsgSuccess>())
{
    ui->setupUi(this);
    // The window's name where the system lists windows: the helpdesk's, not the form's.
    setWindowTitle(tr("Help Desk"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

WidgetSendHelpdeskMsgSuccess::~WidgetSendHelpdeskMsgSuccess() = default;

void WidgetSendHelpdeskMsgSuccess::on_btnOk_clicked()
{
    close();
}
