#include "widgets/CustomMessageDialogEx.h"

#include "ui_CustomMessageDialogEx.h"

CustomMessageDialogEx::CustomMessageDialogEx(QWidget *parent)
    : IMaskWidget(parent)
    , ui(std::make_unique<Ui::CustomMessageDialogEx>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

CustomMessageDialogEx::~CustomMessageDialogEx() = default;

void CustomMessageDialogEx::setText(const QString &text)
{
    ui->labMsg->setText(text);
}

void CustomMessageDialogEx::setButtonText(const QString &text)
{
    ui->btnOk->setText(text);
}

void CustomMessageDialogEx::setCenterAligned(bool centered)
{
    ui->labMsg->setAlignment(centered ? Qt::AlignCenter : Qt::AlignLeft);
}

void CustomMessageDialogEx::on_btnClose_clicked()
{
    close();
}

void CustomMessageDialogEx::on_btnOk_clicked()
{
    emit signal_SelectResult(true);
    close();
}

void CustomMessageDialogEx::on_btnCancel_clicked()
{
    emit signal_SelectResult(false);
    close();
}
