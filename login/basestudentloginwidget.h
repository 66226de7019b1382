// Base of the student login window: password and SMS-code login, the send-code countdown, the picture
// code, the day and night look and the sign-in again after an in-process restart.
#pragma once

#include "login/LoginWindowBase.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace Ui {
class studentnewloginwidget;
}

class QHostInfo;
class QTimer;
class WidgetRegister;
class WidgetResetPassword;

class basestudentloginwidget : public LoginWindowBase
{
    Q_OBJECT
public:
    static constexpr int kLoadingIntervalMs = 800;
    static constexpr int kCountDownStepMs = 1000;
    static constexpr int kCountDownSeconds = 60;
    static constexpr int kNetPanelDelayMs = 500;

    explicit basestudentloginwidget(QWidget *parent = nullptr);
    ~basestudentloginwidget() override;

    void init() override;
    virtual void jumpToMainWidget();
    virtual QString checkInput(const QString &userName, const QString &password);
    // password: the field's text; passwordDigest() turns it into what is sent.
    virtual EntityNetworkReplyHolder *sendLoginRequest(const QString &userName, const QString &password) = 0;
    virtual bool parseLoginResponse(const QString &response) = 0;
    virtual void openForgotPassword() = 0;
    virtual void openHelp();
    virtual QString errorText(const BaseEntity &failure);

    // Applies the day or night application sheet by the current hour (the logout path's fresh window).
    void updateSkin(bool isDay);
    void checkDayNight();
    void startCodeCountDown();
    void stopCodeCountDown();
    void getVerifyCode();

    bool isSmsMode() const { return m_isSmsMode; }
    bool isDay() const { return m_isDay; }
    int countDownSeconds() const { return m_countDownSeconds; }
    // The timers, for tests: they are driven through their slots.
    QTimer *loadingTimer() const { return m_loadingTimer; }
    QTimer *sendCodeTimer() const { return m_sendCodeTimer; }
    QTimer *netPanelTimer() const { return m_netPanelTimer; }
    EntityNetworkReplyHolder *currentRequest() const { return m_loginHolder; }
    EntityNetworkReplyHolder *smsCodeRequest() const { return m_smsCodeHolder; }
    NetWorkDownloadReplyHolder *pictureCodeRequest() const { return m_pictureCodeHolder; }

public slots:
    void on_btnLogin_clicked();
    void slot_edit_returnPressed();
    void slot_onWebLoginStart();
    void slot_onWebLoginFinish();
    void slot_onWebLoginSuccess(const QString &response);
    void slot_onWebLoginFailure(const BaseEntity &failure);
    void slot_onWebLoginAbort();
    void slot_textChanged_editMobile(const QString &text);
    void slot_textChanged_editPassword(const QString &text);
    void on_closePushButton_clicked();
    void on_chkAutoLogin_stateChanged(int state);
    void onLoadingTimerTimeout();
    void on_btnCancelLoginStu_clicked();
    void on_btnForgot_clicked();
    void on_chkRememberPassword_stateChanged(int state);
    void on_btnNetlink_clicked();
    void on_btnRegister_clicked();
    void on_btnLoginMode_clicked();
    void on_btnVerifyCode_clicked();
    void slot_onStart_updateVerifyCode();
    void slot_onSuccess_updateVerifyCode(const QString &filePath);
    void slot_onFailure_updateVerifyCode(int errorCode);
    void on_btnSendVerifyCodeReq_clicked();
    void slot_onStart_reqSmsCode();
    void slot_onSuccess_reqSmsCode(const QString &response);
    void slot_onFailure_reqSmsCode(const BaseEntity &failure);
    void slot_onBtnVerifyCode_update();
    void on_pushBtnHelp_clicked();
    void updateSkinTimeout();

public:
    // Not slots: the form connects "on_" slots by name, and these have no widget of that name.
    void on_closePushButtonLoading_clicked();
    void on_pushButtonHelp_clicked();
    void on_lookedUp(const QHostInfo &host);

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void loginFromRecord() override;
    bool passwordFieldHoldsPassword() const override { return !m_isSmsMode; }

    std::unique_ptr<Ui::studentnewloginwidget> ui;

private:
    void showError(const QString &text);
    void abortRunning(QPointer<EntityNetworkReplyHolder> &holder, const char *what);
    void backToForm();
    void returnFromDialog(QWidget *dialog, const QString &phone, const QString &password) override;
    void applySendCodeLook(const QString &background, const QString &fontSize);
    void setNetArrow(bool closed);

    QPointer<EntityNetworkReplyHolder> m_loginHolder;
    int m_loadingDots = 0;
    QTimer *m_loadingTimer = nullptr;
    QTimer *m_netPanelTimer = nullptr;
    int m_netPanelHeight = 100;
    bool m_isSmsMode = false;
    QPointer<NetWorkDownloadReplyHolder> m_pictureCodeHolder;
    QPointer<EntityNetworkReplyHolder> m_smsCodeHolder;
    QString m_stashedPassword;
    QTimer *m_sendCodeTimer = nullptr;
    int m_countDownSeconds = kCountDownSeconds;
    int m_initHour = 0;
    bool m_isDay = false;
    bool m_restartLogin = false; // the running login is the restart's
};
