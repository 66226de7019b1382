#include "widgets/CustomMessageDialog.h"

#include "ui_CustomMessageDialog.h"

CustomMessageDialog::CustomMessageDialog(QWidget *parent)
    : IMaskWidget(parent)
    , ui(std::make_unique<Ui::CustomMessageDialog>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

CustomMessageDialog::~CustomMessageDialog() = default;

void CustomMessageDialog::setText(const QString &text)
{
    ui->labMsg->setText(text);
}

void CustomMessageDialog::setButtonText(const QString &text)
{
    ui->btnOk->setText(text);
}

void CustomMessageDialog::setCenterAligned(bool centered)
{
    ui->labMsg->setAlignment(centered ? Qt::AlignCenter : Qt::AlignLeft);
}

void CustomMessageDialog::on_btnClose_clicked()
{
    close();
}

void CustomMessageDialog::on_btnOk_clicked()
{
    close();
}
