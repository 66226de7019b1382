/*
 * Shows the text and progress value of a running upgrade and reports a cancel through
 * signal_cancel. The cancel button and closeByCode set m_closedByCode before calling close(), so
 * closeEvent emits the signal only for a close that came from neither of them.
 */
#include "upgrade/UpgradeProcessDialog.h"

#include "ui_UpgradeProcessDialog.h"
#include "widgets/StyleSheetHelper.h"

#include <QCloseEvent>
#include <QDebug>

UpgradeProcessDialog::UpgradeProcessDialog(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::UpgradeProcessDialog>())
{
    ui->setupUi(this);
    setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/upgrade.qss")));
    // The dialog deletes itself once closed, so it must live on the heap and its pointer must not
    // be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
}

UpgradeProcessDialog::~UpgradeProcessDialog() = default;

void UpgradeProcessDialog::setInfoText(const QString &text)
{
    ui->infoLbl->setText(text);
}

void UpgradeProcessDialog::setProgress(int value)
{
    ui->progressBar->setValue(value);
}

void UpgradeProcessDialog::closeByCode()
{
    m_closedByCode = true;
    close();
}

void UpgradeProcessDialog::on_cancelBtn_clicked()
{
    m_closedByCode = true;
    emit signal_cancel();
    qInfo("signal_cancel");
    close();
}

void UpgradeProcessDialog::closeEvent(QCloseEvent *event)
{
    if (!m_closedByCode) {
        // Marked first: a second close while the first is handled must not cancel again.
        m_closedByCode = true;
        qInfo("signal_cancel");
        emit signal_cancel();
    }
    QWidget::closeEvent(event);
}
