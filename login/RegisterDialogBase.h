// The frameless three-page stack shared by the registration and password reset dialogs: it moves
// forward page by page and hands the phone and password back to the login window.
#pragma once

#include "widgets/BaseMainWidget.h"

class QStackedWidget;
class WidgetRegisterSecond;
class WidgetRegisterThird;

class RegisterDialogBase : public BaseMainWidget
{
    Q_OBJECT
public:
    // Shows the first page centred over the anchor's window (the login window it replaces), whole on screen.
    void showOver(const QWidget *anchor);

    QStackedWidget *stack() const { return m_stack; }
    WidgetRegisterSecond *secondPage() const { return m_second; }
    WidgetRegisterThird *thirdPage() const { return m_third; }

signals:
    // Back to the login window, with the phone and password to sign in with (empty: just show it).
    void signal_returnLogin(const QString &phone, const QString &password);
    void signal_closeWidget();

public slots:
    void slot_nextStep();
    void slot_returnLogin();
    void slot_closeWidget();

protected:
    RegisterDialogBase();
    // Adds the first page and the two shared pages in the given mode, and wires them.
    template<typename FirstPage> void setUpPages(FirstPage *first, int mode);

private:
    void addSharedPages(int mode);

    QStackedWidget *m_stack = nullptr;
    WidgetRegisterSecond *m_second = nullptr;
    WidgetRegisterThird *m_third = nullptr;
    QString m_phone;
    QString m_password;
};

#include "login/WidgetRegisterSecond.h"

#include <QStackedWidget>

template<typename FirstPage> void RegisterDialogBase::setUpPages(FirstPage *first, int mode)
{
    m_stack->addWidget(first);
    addSharedPages(mode);
    connect(first, &FirstPage::signal_nextStep, this, &RegisterDialogBase::slot_nextStep);
    connect(first, &FirstPage::signal_returnLogin, this, &RegisterDialogBase::slot_returnLogin);
    connect(first, &FirstPage::signal_close, this, &RegisterDialogBase::slot_closeWidget);
    connect(first, &FirstPage::signal_phoneNum, m_second, &WidgetRegisterSecond::slot_phoneNum);
    connect(first, &FirstPage::signal_phoneNum, this, [this](const QString &phone) { m_phone = phone; });
}
