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

class QTimer;

class basestudentloginwidget : public LoginWindowBase
{
    Q_OBJECT
public:
    static constexpr int kCountDownStepMs = 1000;
    static constexpr int kCountDownSeconds = 60;

    explicit basestudentloginwidget(Hooks hooks, QWidget *parent = nullptr);
    ~basestudentloginwidget() override;

    void init() override;
    void jumpToMainWidget() override;
    virtual QString checkInput(const QString &userName, const QString &password);
    QString errorText(const BaseEntity &failure) override;

    // Applies the day or night application sheet by the current hour (the logout path's fresh window).
    void updateSkin(bool isDay);
    void checkDayNight();
    void startCodeCountDown();
    void stopCodeCountDown();
    void getVerifyCode();

    bool isSmsMode() const { return m_isSmsMode; }
    bool isDay() const { return m_isDay; }
    int countDownSeconds() const { return m_countDownSeconds; }
    // The send-code timer, for tests: it is driven through its slot.
    QTimer *sendCodeTimer() const { return m_sendCodeTimer; }
    EntityNetworkReplyHolder *smsCodeRequest() const { return m_smsCodeHolder; }
    NetWorkDownloadReplyHolder *pictureCodeRequest() const { return m_pictureCodeHolder; }

public slots:
    void on_btnLogin_clicked();
    void slot_textChanged_editMobile(const QString &text);
    void slot_textChanged_editPassword(const QString &text);
    void on_btnCancelLoginStu_clicked();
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

protected:
    void loginFromRecord() override;
    // Signs in on the session the run before kept (the restart's and the web launch's own sign-in).
    void loginAfterRestart() override;
    bool passwordFieldHoldsPassword() const override { return !m_isSmsMode; }
    void showLoading() override;
    void leaveLoading() override;
    void showLoadingDots(int dots) override;
    void loginSucceeded() override;
    void loginFailed() override;
    void beforeDialog() override { checkDayNight(); }
    void prepareDialogLogin() override;
    void rememberChanged(int state) override;
    void setNetArrow(bool closed) override;
    QPixmap cardBackground() const override;
    int shadowRadius() const override { return 18; }

    std::unique_ptr<Ui::studentnewloginwidget> ui;

private:
    void showError(const QString &text);
    void applySendCodeLook(const QString &background, const QString &fontSize);

    bool m_isSmsMode = false;
    // The running sign-in is the one on the kept session, not one the user typed.
    bool m_keptSessionSignIn = false;
    QPointer<NetWorkDownloadReplyHolder> m_pictureCodeHolder;
    QPointer<EntityNetworkReplyHolder> m_smsCodeHolder;
    QString m_stashedPassword;
    QTimer *m_sendCodeTimer = nullptr;
    int m_countDownSeconds = kCountDownSeconds;
    int m_initHour = 0;
    bool m_isDay = false;
};
