// Monitor tab that makes checked members re-enter the class or restart the program (602).
#pragma once

#include "classroom/MonitorMemberTab.h"

class QRadioButton;

class WidgetReEnter : public MonitorMemberTab
{
    Q_OBJECT
public:
    explicit WidgetReEnter(QWidget *parent = nullptr);

    // The text shown with a command of that type (2 re-enter, 3 restart) to a member of that type.
    static QString alertText(int type, int memberType);

public slots:
    void on_btnSendMsg_clicked();

private:
    QRadioButton *m_radioReEnter = nullptr;
    QRadioButton *m_radioRestart = nullptr;
};
