// Monitor tab that switches the whole class to another real-time engine, and the panel's log.
#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;
class QTextEdit;

class WidgetSwitchSDKMsg : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetSwitchSDKMsg(QWidget *parent = nullptr);

    // "agora" 1, "agora_lbdc" 4, "tencent" 5; any other name 0.
    static int sdkKindOf(const QString &name);
    // The name of kind 1, 4 or 5; empty for any other kind.
    static QString sdkNameOf(int kind);
    static QStringList sdkNames();

    // Appends the text to the log under a line with the local date and time.
    void appendLog(const QString &text);
    QString logText() const;

signals:
    void signalOnSwitchRemoteTo(QString sdk);
    // The class's members are to switch to this engine kind (1, 4 or 5).
    void signal_switchMembersTo(int sdkKind);

public slots:
    void on_btnSwitch_clicked();
    void on_pushButton_clicked();

private:
    QComboBox *m_comboSdk = nullptr;
    QTextEdit *m_textLog = nullptr;
    QPushButton *m_btnSwitch = nullptr;
    QPushButton *m_pushButton = nullptr;
};
