// First page of the password reset dialog: phone and picture code.
#pragma once

#include "login/RegisterPhonePage.h"

#include <memory>

namespace Ui {
class WidgetResetPasswordFirst;
}

class WidgetResetPasswordFirst : public RegisterPhonePage
{
    Q_OBJECT
public:
    explicit WidgetResetPasswordFirst(QWidget *parent = nullptr);
    // Defined in the source file, where the form class is complete, as the unique_ptr needs for
    // deleting it.
    ~WidgetResetPasswordFirst() override;

public slots:
    // setupUi connects such slots by name, so renaming this one would silently cut off its button.
    void on_btnNextStep_clicked();

    void slot_onStart_resetPasswordCheck();
    void slot_onSuccess_resetPasswordCheck(const QString &response);
    void slot_onFailure_resetPasswordCheck(const BaseEntity &baseEntity);

private:
    std::unique_ptr<Ui::WidgetResetPasswordFirst> ui;
};
