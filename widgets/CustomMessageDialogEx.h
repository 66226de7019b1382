// A yes / no card on the dimmed overlay that reports the answer; closing it with its close button answers nothing.
#pragma once

#include "widgets/MessageCard.h"

#include <memory>

namespace Ui {
class CustomMessageDialogEx;
}

class CustomMessageDialogEx : public MessageCard
{
    Q_OBJECT
public:
    explicit CustomMessageDialogEx(QWidget *parent = nullptr);
    ~CustomMessageDialogEx() override;

signals:
    void signal_SelectResult(bool result);

private slots:
    void on_btnClose_clicked();
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    std::unique_ptr<Ui::CustomMessageDialogEx> ui;
};
