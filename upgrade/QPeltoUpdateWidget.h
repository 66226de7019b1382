// Stand-in for the update prompt (replaced by the upgrade dialogs): only the button signal the main
// window listens to.
#pragma once

#include <QWidget>

class QPeltoUpdateWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QPeltoUpdateWidget(QWidget *parent = nullptr);

signals:
    // The index of the prompt's button the user clicked.
    void SendClickedBtnsMessage(int currentBtnIndex);
};
