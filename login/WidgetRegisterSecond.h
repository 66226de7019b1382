// Second page of the registration and password reset dialogs: the SMS code and the new password.
#pragma once

#include "login/RegisterPageBase.h"

#include <QPointer>

#include <memory>

namespace Ui {
class WidgetRegisterSecond;
}

class LineEditWithIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class WidgetRegisterSecond : public RegisterPageBase
{
    Q_OBJECT
public:
    enum Mode
    {
        RegisterMode = 1,
        ResetMode = 2
    };

    explicit WidgetRegisterSecond(QWidget *parent = nullptr);
    ~WidgetRegisterSecond() override;

    void init(int mode);
    int mode() const { return m_mode; }
    // The SMS countdown's timer and value; tests drive it through on_btnValidateCode_update.
    QTimer *countdownTimer() const { return m_timer; }
    int countdown() const { return m_countdown; }
    // Empties both password fields once the dialog has handed the password over.
    void clearPasswords();
    // One second of the countdown. Not a slot: the form connects "on_" slots by name, and its button
    // has no such signal.
    void on_btnValidateCode_update();

signals:
    void signal_password(const QString &password);

public slots:
    void slot_phoneNum(const QString &phone);
    void on_btnValidateCode_clicked();
    void on_btnSubmit_clicked();

    void slot_onStart_sendIndentifyCode();
    void slot_onSuccess_sendIndentifyCode(const QString &response);
    void slot_onFailure_sendIndentifyCode(const BaseEntity &baseEntity);
    void slot_onStart_registerSubmit();
    void slot_onSuccess_registerSubmit(const QString &response);
    void slot_onFailure_registerSubmit(const BaseEntity &baseEntity);

private:
    void sendIndentifyCode(const QString &phone, const QString &action);
    bool checkInput(const QString &code, const QString &password, const QString &confirmation);
    void resetCodeButton();

    std::unique_ptr<Ui::WidgetRegisterSecond> ui;
    QLabel *m_labelPhone = nullptr;
    QLineEdit *m_identify = nullptr;
    QPushButton *m_btnValidateCode = nullptr;
    LineEditWithIcon *m_password = nullptr;
    LineEditWithIcon *m_secondPass = nullptr;

    QTimer *m_timer = nullptr;
    int m_countdown = 60;
    int m_mode = RegisterMode;
    QString m_phone;
    QPointer<EntityNetworkReplyHolder> m_codeHolder;
    QPointer<EntityNetworkReplyHolder> m_registerHolder;
    QPointer<EntityNetworkReplyHolder> m_resetHolder;
};
