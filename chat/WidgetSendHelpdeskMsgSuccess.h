// The notice that a teacher's helpdesk request was sent (a least form until the helpdesk is built).
#pragma once

#include <QWidget>

class WidgetSendHelpdeskMsgSuccess : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetSendHelpdeskMsgSuccess(QWidget *parent);
    ~WidgetSendHelpdeskMsgSuccess() override;
};
