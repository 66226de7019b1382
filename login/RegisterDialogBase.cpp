/*
 * Moves a frameless dialog from page to page and gathers the login data on the way. The pages'
 * signals arrive here, where the phone and the password are kept until a page asks to return; both
 * then leave in a single signal. A page's close request is only passed on, so the listener has to
 * close the dialog, which deletes itself when closed.
 */
#include "login/RegisterDialogBase.h"

#include "login/WidgetRegisterThird.h"
#include "widgets/PopupPlacement.h"

#include <QVBoxLayout>

RegisterDialogBase::RegisterDialogBase()
    : BaseMainWidget(nullptr)
    , m_stack(new QStackedWidget(this))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setResizable(false);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setFixedSize(400, 552);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stack);
}

// Runs after the first page was added, so these two take stack indexes 1 and 2. m_second must
// exist before setUpPages connects the phone signal to it.
void RegisterDialogBase::addSharedPages(int mode)
{
    m_second = new WidgetRegisterSecond(m_stack);
    m_second->init(mode);
    m_third = new WidgetRegisterThird(m_stack);
    m_third->init(mode);
    m_stack->addWidget(m_second);
    m_stack->addWidget(m_third);

    connect(m_second, &WidgetRegisterSecond::signal_nextStep, this, &RegisterDialogBase::slot_nextStep);
    connect(m_second, &WidgetRegisterSecond::signal_returnLogin, this, &RegisterDialogBase::slot_returnLogin);
    connect(m_third, &WidgetRegisterThird::signal_returnLogin, this, &RegisterDialogBase::slot_returnLogin);
    connect(m_second, &WidgetRegisterSecond::signal_close, this, &RegisterDialogBase::slot_closeWidget);
    connect(m_third, &WidgetRegisterThird::signal_close, this, &RegisterDialogBase::slot_closeWidget);
    connect(m_second, &WidgetRegisterSecond::signal_password, this,
        [this](const QString &password) { m_password = password; });
}

void RegisterDialogBase::showOver(const QWidget *anchor)
{
    if (anchor)
        PopupPlacement::centreOverWindow(this, anchor);
    else
        PopupPlacement::centreOnPrimaryScreen(this);
    m_stack->setCurrentIndex(0);
    showNormal();
}

void RegisterDialogBase::slot_nextStep()
{
    const int index = m_stack->currentIndex();
    qInfo("slot_nextStep, currentIdx:%d", index);
    // On the last page this does nothing: with three pages, index 2 is not below 2.
    if (index < m_stack->count() - 1)
        m_stack->setCurrentIndex(index + 1);
}

void RegisterDialogBase::slot_returnLogin()
{
    qInfo("slot_returnLogin");
    // The plain password lives only until it is handed over.
    const QString password = m_password;
    m_password.clear();
    // With no password held, the user is only going back, and the second page's fields are left as
    // they are.
    if (!password.isEmpty())
        m_second->clearPasswords();
    emit signal_returnLogin(m_phone, password);
}

void RegisterDialogBase::slot_closeWidget()
{
    qInfo("slot_closeWidget");
    emit signal_closeWidget();
}
