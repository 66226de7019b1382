// Base of the login windows: set-up, automatic login permission and the stored login record.
#pragma once

#include <QWidget>

class baseloginwidget : public QWidget
{
    Q_OBJECT
public:
    explicit baseloginwidget(QWidget *parent = nullptr);

    // Builds the window's texts, timers and styles; called once right after creation.
    virtual void initWidget();
    void setShouldAutoLogin(bool value);
    bool shouldAutoLogin() const { return m_shouldAutoLogin; }
    // Reads the stored login record (settings group "login", key "user").
    virtual void readLoginInfo();
    QString storedLoginRecord() const { return m_loginRecord; }

private:
    bool m_shouldAutoLogin = false;
    QString m_loginRecord;
};
