/*
 * Builds the card from its form and turns two of its buttons into a true or false answer.
 */
#include "widgets/CustomMessageDialogEx.h"

#include "ui_CustomMessageDialogEx.h"

CustomMessageDialogEx::CustomMessageDialogEx(QWidget *parent)
    : MessageCard(parent)
    , ui(std::make_unique<Ui::CustomMessageDialogEx>())
{
    ui->setupUi(this);
    bindForm(ui->labMsg, ui->btnOk);
}

// Defined here because unique_ptr needs the complete form class to delete it.
CustomMessageDialogEx::~CustomMessageDialogEx() = default;

void CustomMessageDialogEx::on_btnClose_clicked()
{
    close();
}

void CustomMessageDialogEx::on_btnOk_clicked()
{
    // Emitted before close(), so a directly connected listener has the answer while the card is
    // still open.
    emit signal_SelectResult(true);
    close();
}

void CustomMessageDialogEx::on_btnCancel_clicked()
{
    emit signal_SelectResult(false);
    close();
}
