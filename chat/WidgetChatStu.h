// The student's phrase chat panel: the student phrases in Chinese and Send, always to the teacher.
#pragma once

#include "chat/WidgetChatBase.h"

class WidgetChatStu : public WidgetChatBase
{
    Q_OBJECT
public:
    explicit WidgetChatStu(QWidget *parent = nullptr);
    ~WidgetChatStu() override;

public slots:
    void on_btnSendStu_clicked();
    void on_btncloseWidgetChatStu_clicked();

protected:
    QPushButton *sendButton() const override { return m_btnSend; }
    QVBoxLayout *expressionLayout() const override { return m_listLayout; }

private:
    void buildForm();

    QPushButton *m_btnSend = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
};
