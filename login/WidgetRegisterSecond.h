// Second page of the registration and password reset dialogs: the SMS code and the new password.
#pragma once

#include "net/BaseEntity.h"

#include <QPointer>
#include <QWidget>

class EntityNetworkReplyHolder;
class LineEditWithIcon;
class LoadingIconWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class WidgetRegisterSecond : public QWidget
{
    Q_OBJECT
public:
    enum Mode
    {
        RegisterMode = 1,
        ResetMode = 2
    };

    explicit WidgetRegisterSecond(QWidget *parent = nullptr);

    void init(int mode);
    int mode() const { return m_mode; }
    // The SMS countdown's timer and value; tests drive it through on_btnValidateCode_update.
    QTimer *countdownTimer() const { return m_timer; }
    int countdown() const { return m_countdown; }
    // Empties both password fields once the dialog has handed the password over.
    void clearPasswords();

signals:
    void signal_nextStep();
    void signal_close();
    void signal_returnLogin();
    void signal_password(const QString &password);

public slots:
    void slot_phoneNum(const QString &phone);
    void on_btnValidateCode_clicked();
    void on_btnValidateCode_update();
    void on_btnSubmit_clicked();
    void on_btnReturnLogin_clicked();
    void on_closePushButton_clicked();
    void on_pushBtnHelp_clicked();

    void slot_onStart_sendIndentifyCode();
    void slot_onSuccess_sendIndentifyCode(const QString &response);
    void slot_onFailure_sendIndentifyCode(const BaseEntity &baseEntity);
    void slot_onStart_registerSubmit();
    void slot_onSuccess_registerSubmit(const QString &response);
    void slot_onFailure_registerSubmit(const BaseEntity &baseEntity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildForm();
    void sendIndentifyCode(const QString &phone, const QString &action);
    bool checkInput(const QString &code, const QString &password, const QString &confirmation);
    void resetCodeButton();
    void stopSpinner();

    QWidget *m_widgetBg = nullptr;
    QLabel *m_labelWarning = nullptr;
    QLabel *m_labelError = nullptr;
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
    LoadingIconWidget *m_spinner = nullptr;
    QString m_background;
};
