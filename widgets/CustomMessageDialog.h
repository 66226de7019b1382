// A one-button message card on the dimmed overlay; the button and the close button both close it.
#pragma once

#include "widgets/IMaskWidget.h"

#include <memory>

namespace Ui {
class CustomMessageDialog;
}

class CustomMessageDialog : public IMaskWidget
{
    Q_OBJECT
public:
    explicit CustomMessageDialog(QWidget *parent = nullptr);
    ~CustomMessageDialog() override;

    // Plain or rich text.
    void setText(const QString &text);
    void setButtonText(const QString &text);
    void setCenterAligned(bool centered);

private slots:
    void on_btnClose_clicked();
    void on_btnOk_clicked();

private:
    std::unique_ptr<Ui::CustomMessageDialog> ui;
};
