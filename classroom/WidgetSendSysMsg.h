// Monitor tab that shows a system message to checked members (601).
#pragma once

#include "classroom/MonitorMemberTab.h"

#include <QMap>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

class WidgetSendSysMsg : public MonitorMemberTab
{
    Q_OBJECT
public:
    explicit WidgetSendSysMsg(QWidget *parent = nullptr);

    void setUsers(UserList *roster, const QString &classId);

public slots:
    void on_btnSendMsg_clicked();
    void on_comboBox_phrase_currentIndexChanged(const QString &arg1);

private:
    QComboBox *m_comboPhrase = nullptr;
    QPlainTextEdit *m_textMessage = nullptr;
    QPushButton *m_btnSendMsg = nullptr;
    QMap<QString, QString> m_phrases;
};
