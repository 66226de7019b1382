// Common base of the teacher and student login windows: the stored login record with its remembered
// password digest and automatic-login rule, and what both windows do with a failure or an answer.
#pragma once

#include "net/BaseEntity.h"
#include "widgets/BaseMainWidget.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class RememberedLogin;
class WidgetRegister;
class WidgetResetPassword;

class LoginWindowBase : public BaseMainWidget
{
    Q_OBJECT
public:
    // Opens the help page in the browser and writes the click action (the registration pages share it).
    // A failure to open the page is told over boxParent.
    static void openLoginHelp(QWidget *boxParent = nullptr);
    // Shown in the password field for a remembered login: neither the password nor its digest.
    static const QString kRememberedFiller;

    explicit LoginWindowBase(QWidget *parent = nullptr);
    ~LoginWindowBase() override;

    virtual void init() = 0;

    void setShouldAutoLogin(bool value);
    bool shouldAutoLogin() const { return m_autoLoginAllowed; }
    // Fills the form from the stored record; logs in at once when automatic login is on and allowed,
    // or after an in-process restart. No stored record: nothing happens.
    void readLoginInfo();
    // Stores the record of the login that just succeeded; the password itself is never stored.
    void writeLoginInfo();
    QString loadingText() const { return m_loadingText; }
    void setLoadingText(const QString &text) { m_loadingText = text; }

    // Whether the program was restarted in-process, and how to end that state; the composition root
    // hands both in (the restart service sits above the windows).
    static void setRestartQuery(std::function<bool()> query);
    static void setRestartClear(std::function<void()> clear);
    static bool isAppRestart();
    static void clearAppRestart();

    // "155****0001" for a mobile number, the masked text otherwise: user names in logs.
    static QString loggableUserName(const QString &userName);

public slots:
    // The registration and reset dialogs hand back a phone and password to sign in with, or close.
    void slot_returnLoginFromRegister(const QString &phone, const QString &password);
    void slot_closeRegister();
    void slot_returnLoginFromResetPassword(const QString &phone, const QString &password);
    void slot_closeRestPassword();

protected:
    // Shows the window again where the dialog stood and signs in with what it handed back.
    virtual void returnFromDialog(QWidget *dialog, const QString &phone, const QString &password) = 0;

    QPointer<WidgetRegister> m_register;
    QPointer<WidgetResetPassword> m_resetPassword;

    struct RecordFields
    {
        QLineEdit *userName = nullptr;
        QLineEdit *password = nullptr;
        QCheckBox *remember = nullptr;
        QCheckBox *autoLogin = nullptr;
    };
    // The form's fields the record is read into and written from; called once by the window.
    void setRecordFields(const RecordFields &fields);

    // The login a stored record or a restart starts (the window's login button).
    virtual void loginFromRecord() = 0;
    // False while the password field holds something else (an SMS code).
    virtual bool passwordFieldHoldsPassword() const { return true; }

    // What a login sends for the password field's text: the remembered digest while the field shows
    // the filler, else the MD5 digest of the text.
    QString passwordDigest(const QString &password) const;
    // The digest the running login sent; empty for a login without password (SMS code, restart).
    void setSentDigest(const QString &digest) { m_sentDigest = digest; }
    void dropRememberedFiller();
    // The check-box coupling: automatic login needs remember; not remembering keeps no credential.
    void autoLoginChanged(int state);
    void rememberChanged(int state);

    // The failure-code text of both windows (and the extra action line for an unknown code).
    static QString loginErrorText(const BaseEntity &failure);
    // After a parsed login answer: the broker list, "user_login_ok" and the messaging client of the user.
    static void applyLoginAnswer(const QString &response);
    static void writeLoginEvent(const QString &fragment);
    // A text as the inside of a JSON string, so that a server message cannot break an event line.
    static QString jsonEscaped(const QString &text);
    static QString uiText(const QString &key);

private:
    void onPasswordEdited(const QString &text);

    bool m_autoLoginAllowed = true;
    QString m_loadingText;
    RecordFields m_fields;
    std::unique_ptr<RememberedLogin> m_remembered;
    QString m_rememberedDigest; // set while the password field shows the filler
    QString m_sentDigest;
};
