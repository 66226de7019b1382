// Common base of the teacher and student login windows: the stored login record with its remembered
// password digest and automatic-login rule, the login flow's results, the network panel, the card's
// painting and the registration and reset dialogs.
#pragma once

#include "home/BaseCourseMainWidget.h"
#include "net/BaseEntity.h"
#include "widgets/BaseMainWidget.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class LoginFlow;
class NetLinkSetting;
class QCheckBox;
class QLineEdit;
class QPixmap;
class QPushButton;
class QTimer;
class RememberedLogin;
class WidgetRegister;
class WidgetResetPassword;

class LoginWindowBase : public BaseMainWidget
{
    Q_OBJECT
public:
    // How long a step of the loading dots lasts, and the delay before the line chooser tests its lines.
    static constexpr int kLoadingIntervalMs = 800;
    static constexpr int kNetPanelDelayMs = 500;

    // Opens the help page in the browser and writes the click action (the registration pages share it).
    // A failure to open the page is told over boxParent.
    static void openLoginHelp(QWidget *boxParent = nullptr);
    // Shown in the password field for a remembered login: neither the password nor its digest.
    static const QString kRememberedFiller;

    // What the composition root hands the window (and a test, in its place).
    struct Hooks
    {
        // Whether the program was restarted in-process (or launched from the web) and signs in by
        // itself, and what a failed sign-in on the kept session ends (the restart service sits above the
        // windows and decides whether the launch itself waits for a typed sign-in); no restart when empty.
        std::function<bool()> restartQuery;
        std::function<void()> restartClear;
        // Handed on to the main window a login opens.
        BaseCourseMainWidget::Hooks mainWindow;
    };

    explicit LoginWindowBase(Hooks hooks, QWidget *parent = nullptr);
    ~LoginWindowBase() override;

    virtual void init() = 0;
    virtual void jumpToMainWidget() = 0;
    virtual void openForgotPassword() = 0;
    virtual void openHelp();
    // Maps a failure to a text and shows it.
    virtual QString errorText(const BaseEntity &failure) = 0;

    void setShouldAutoLogin(bool value);
    bool shouldAutoLogin() const { return m_autoLoginAllowed; }
    // Fills the form from the stored record; logs in at once when automatic login is on and allowed,
    // or after an in-process restart. No stored record: nothing happens.
    void readLoginInfo();
    // Stores the record of the login that just succeeded; the password itself is never stored.
    void writeLoginInfo();
    QString loadingText() const { return m_loadingText; }
    void setLoadingText(const QString &text) { m_loadingText = text; }

    LoginFlow *loginFlow() const { return m_flow; }
    // The loading-dots timer and the delay before the line tests (both made by init), for tests.
    QTimer *loadingTimer() const { return m_loadingTimer; }
    QTimer *netPanelTimer() const { return m_netPanelTimer; }

    // Whether the program was restarted in-process, and its end, through the hooks.
    bool isAppRestart() const;
    void clearAppRestart() const;
    const Hooks &hooks() const { return m_hooks; }

public slots:
    void slot_edit_returnPressed();
    void slot_onWebLoginStart();
    void slot_onWebLoginSuccess();
    void slot_onWebLoginFailure(const BaseEntity &failure);
    void slot_onWebLoginAbort();
    void on_closePushButton_clicked();
    void on_chkAutoLogin_stateChanged(int state);
    void onLoadingTimerTimeout();
    void on_btnForgot_clicked();
    void on_chkRememberPassword_stateChanged(int state);
    void on_btnNetlink_clicked();
    // The registration and reset dialogs hand back a phone and password to sign in with, or close.
    void slot_returnLoginFromRegister(const QString &phone, const QString &password);
    void slot_closeRegister();
    void slot_returnLoginFromResetPassword(const QString &phone, const QString &password);
    void slot_closeRestPassword();

public:
    // Not slots: the form connects "on_" slots by name, and these have no widget of that name.
    void on_closePushButtonLoading_clicked();
    void on_pushButtonHelp_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The widgets of the form the shared parts work on; handed in once by the window.
    struct FormParts
    {
        QLineEdit *userName = nullptr;
        QLineEdit *password = nullptr;
        QCheckBox *remember = nullptr;
        QCheckBox *autoLogin = nullptr;
        QWidget *card = nullptr; // its bottom ends the background picture
        QWidget *netPanel = nullptr;
        NetLinkSetting *netLines = nullptr;
    };
    void setFormParts(const FormParts &parts);
    // The window's size with the network panel closed, as it starts.
    void fixClosedPanelSize();
    // The Return key of both fields, the loading timer and the network panel's delay; called by the
    // window's init.
    void initForm();

    // The login a stored record, the Return key or a dialog's return starts (the window's login button).
    virtual void loginFromRecord() = 0;
    // The login an in-process restart or a web launch starts by itself: the stored record's by default.
    virtual void loginAfterRestart() { loginFromRecord(); }
    // False while the password field holds something else (an SMS code).
    virtual bool passwordFieldHoldsPassword() const { return true; }
    // The loading look while the request runs, and the way back to the form when it ends.
    virtual void showLoading();
    virtual void leaveLoading();
    virtual void showLoadingDots(int dots) = 0;
    // After the flow's success, before the record is written and the main window opens.
    virtual void loginSucceeded() { leaveLoading(); }
    // After a failure was shown: back to the form.
    virtual void loginFailed() { leaveLoading(); }
    // Before a dialog opens and after it hands back: the student window follows the day and night.
    virtual void beforeDialog() { }
    // Before a dialog's phone and password are filled in.
    virtual void prepareDialogLogin() { }
    virtual void setNetArrow(bool closed) = 0;
    virtual QPixmap cardBackground() const = 0;
    virtual int shadowRadius() const = 0;

    // What a login sends for the password field's text: the remembered digest while the field shows
    // the filler, else the MD5 digest of the text.
    QString passwordDigest(const QString &password) const;
    // The digest the running login sent; empty for a login without password (SMS code, restart).
    void setSentDigest(const QString &digest) { m_sentDigest = digest; }
    void dropRememberedFiller();
    // The check-box coupling: automatic login needs remember; not remembering keeps no credential.
    virtual void rememberChanged(int state);
    // The user's cancel on the loading page; slotName is the button's slot, for the click action.
    void cancelLogin(const QString &slotName);
    void openRegister();

    // The failure-code text of both windows (and the extra action line for an unknown code).
    static QString loginErrorText(const BaseEntity &failure);
    static void writeLoginEvent(const QString &fragment);
    static QString uiText(const QString &key);

private:
    void onPasswordEdited(const QString &text);
    void returnFromDialog(QWidget *dialog, const QString &phone, const QString &password);
    // Closes the kept dialog and this window; the pointer is cleared before the dialog closes.
    template<typename Dialog> void closeWithDialog(QPointer<Dialog> &kept)
    {
        if (!kept)
            return;
        Dialog *dialog = kept;
        kept = nullptr;
        dialog->close();
        close();
    }

    const Hooks m_hooks;
    QPointer<WidgetRegister> m_register;
    QPointer<WidgetResetPassword> m_resetPassword;
    LoginFlow *m_flow = nullptr;
    bool m_autoLoginAllowed = true;
    QString m_loadingText;
    FormParts m_fields;
    std::unique_ptr<RememberedLogin> m_remembered;
    QString m_rememberedDigest; // set while the password field shows the filler
    QString m_sentDigest;
    int m_loadingDots = 0;
    QTimer *m_loadingTimer = nullptr;
    QTimer *m_netPanelTimer = nullptr;
    int m_netPanelHeight = 100;
};
