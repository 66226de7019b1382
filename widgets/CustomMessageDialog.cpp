/*
 * Builds the card from its form and hands MessageCard the label and button, which exist only once
 * setupUi has run.
 */
#include "widgets/CustomMessageDialog.h"

#include "ui_CustomMessageDialog.h"

CustomMessageDialog::CustomMessageDialog(QWidget *parent)
    : MessageCard(parent)
    , ui(std::make_unique<Ui::CustomMessageDialog>())
{
    ui->setupUi(this);
    bindForm(ui->labMsg, ui->btnOk);
}

CustomMessageDialog::~CustomMessageDialog() = default;

// setupUi connects this slot by its name, so renaming it or btnClose cuts the link without a
// compile error.
void CustomMessageDialog::on_btnClose_clicked()
{
    close();
}

void CustomMessageDialog::on_btnOk_clicked()
{
    close();
}
