// The student's phrase chat panel: the student phrases in Chinese and Send, always to the teacher.
#pragma once

#include "chat/WidgetChatBase.h"

#include <memory>

namespace Ui {
class WidgetChatStu;
}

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
    QPushButton *sendButton() const override;
    QVBoxLayout *expressionLayout() const override;

private:
    std::unique_ptr<Ui::WidgetChatStu> ui;
};
