// The notice that a teacher's helpdesk report was sent.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <memory>

namespace Ui {
class WidgetSendHelpdeskMsgSuccess;
}

class WidgetSendHelpdeskMsgSuccess : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetSendHelpdeskMsgSuccess(QWidget *parent = nullptr);
    ~WidgetSendHelpdeskMsgSuccess() override;

public slots:
    void on_btnOk_clicked();

private:
    std::unique_ptr<Ui::WidgetSendHelpdeskMsgSuccess> ui;
};
