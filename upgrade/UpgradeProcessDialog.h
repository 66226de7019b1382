// Progress of a version package installed with a dialog: download, then deployment.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class UpgradeProcessDialog;
}

class UpgradeProcessDialog : public QWidget
{
    Q_OBJECT
public:
    explicit UpgradeProcessDialog(QWidget *parent = nullptr);
    ~UpgradeProcessDialog() override;

    void setInfoText(const QString &text);
    void setProgress(int value);
    // Closes without counting as a cancel.
    void closeByCode();

signals:
    void signal_cancel();

private slots:
    void on_cancelBtn_clicked();

protected:
    // Any close that is not the manager's own counts as a cancel.
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::UpgradeProcessDialog> ui;
    bool m_closedByCode = false;
};
