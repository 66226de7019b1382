// Monitor tab that shows a system message to checked members (601).
#pragma once

#include "classroom/MonitorMemberTab.h"

#include <QMap>

class QComboBox;
class QPlainTextEdit;

class WidgetSendSysMsg : public MonitorMemberTab
{
    Q_OBJECT
public:
    explicit WidgetSendSysMsg(QWidget *parent = nullptr);

public slots:
    void on_btnSendMsg_clicked();
    void on_comboBox_phrase_currentIndexChanged(const QString &arg1);

private:
    QComboBox *m_comboPhrase = nullptr;
    QPlainTextEdit *m_textMessage = nullptr;
    QMap<QString, QString> m_phrases;
};
