// The password reset dialog (a stand-in until its pages are built): shown at the login window's place, hands back to
// it.
#pragma once

#include "widgets/BaseMainWidget.h"

class WidgetResetPassword : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetResetPassword(QWidget *parent = nullptr);

    // Shows the dialog with its top-left corner at pos.
    void showAt(const QPoint &pos);

signals:
    // Back to the login window, with the phone and password to sign in with (empty: just show it).
    void signal_returnLogin(const QString &phone, const QString &password);
    void signal_closeWidget();
};
