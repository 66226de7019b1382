// Base of the login windows: the form, the login request and its answer, the stored login record.
#pragma once

#include "login/LoginWindowBase.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace Ui {
class baseloginwidget;
}

class QHostInfo;
class QTimer;
class WidgetRegister;
class WidgetResetPassword;

class baseloginwidget : public LoginWindowBase
{
    Q_OBJECT
public:
    // How long a step of the loading dots lasts, and the delay before the line chooser tests its lines.
    static constexpr int kLoadingIntervalMs = 800;
    static constexpr int kNetPanelDelayMs = 500;

    explicit baseloginwidget(QWidget *parent = nullptr);
    ~baseloginwidget() override;

    void init() override;
    virtual QString checkInput(const QString &userName, const QString &password);
    // password: the field's text; passwordDigest() turns it into what is sent.
    virtual EntityNetworkReplyHolder *sendLoginRequest(const QString &userName, const QString &password) = 0;
    virtual bool parseLoginResponse(const QString &response) = 0;
    virtual void jumpToMainWidget();
    virtual void openForgotPassword() = 0;
    virtual void openHelp();
    virtual QString errorText(const BaseEntity &failure);

    // The loading-dots timer (made by init) and the delay before the line tests, for tests.
    QTimer *loadingTimer() const { return m_loadingTimer; }
    QTimer *netPanelTimer() const { return m_netPanelTimer; }
    EntityNetworkReplyHolder *currentRequest() const { return m_loginHolder; }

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
    void on_btnCancelLogin_clicked();
    void on_btnForgot_clicked();
    void on_chkRememberPassword_stateChanged(int state);
    void on_pushButtonHelp_clicked();
    void on_btnNetlink_clicked();

public:
    // Not slots: the form connects "on_" slots by name, and these have no widget of that name.
    void on_closePushButtonLoading_clicked();
    void on_lookedUp(const QHostInfo &host);

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    void loginFromRecord() override;

    std::unique_ptr<Ui::baseloginwidget> ui;

private:
    void applyLoginButtonRule();
    void resetErrorDisplay();
    void returnFromDialog(QWidget *dialog, const QString &phone, const QString &password) override;

    QPointer<EntityNetworkReplyHolder> m_loginHolder;
    int m_loadingDots = 0;
    QTimer *m_loadingTimer = nullptr;
    QTimer *m_netPanelTimer = nullptr;
    int m_netPanelHeight = 100;
};
