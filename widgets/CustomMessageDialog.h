// A one-button message card on the dimmed overlay; the button and the close button both close it.
#pragma once

#include "widgets/MessageCard.h"

#include <memory>

namespace Ui {
class CustomMessageDialog;
}

class CustomMessageDialog : public MessageCard
{
    Q_OBJECT
public:
    explicit CustomMessageDialog(QWidget *parent = nullptr);
    ~CustomMessageDialog() override;

private slots:
    void on_btnClose_clicked();
    void on_btnOk_clicked();

private:
    std::unique_ptr<Ui::CustomMessageDialog> ui;
};
