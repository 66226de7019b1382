/*
 * Gives the input pages a shared error line, spinner and painted card, and turns their title and
 * return buttons into signals for the dialog. The label and background pointers start null and are
 * used without a check, so the derived page must set them before the first error or paint.
 */
#include "login/RegisterPageBase.h"

#include "login/LineEditWithIcon.h"
#include "login/LoginWindowBase.h"
#include "login/RegisterPageLook.h"
#include "widgets/LoadingIconWidget.h"

#include <QLabel>

RegisterPageBase::RegisterPageBase(QWidget *parent)
    : QWidget(parent)
    , m_background(RegisterPageLook::backgroundPath())
{ }

bool RegisterPageBase::passesChecks(std::initializer_list<Check> checks)
{
    // The conditions are already evaluated when the list is built, so a later check cannot rely on
    // an earlier one having passed.
    for (const Check &check : checks) {
        if (!check.passes) {
            showError(QString::fromUtf8(check.message));
            return false;
        }
        clearError();
    }
    return true;
}

void RegisterPageBase::showError(const QString &message)
{
    RegisterPageLook::showError(m_labelWarning, m_labelError, message);
}

void RegisterPageBase::clearError()
{
    RegisterPageLook::clearError(m_labelWarning, m_labelError);
}

void RegisterPageBase::createSpinner()
{
    m_spinner = new LoadingIconWidget(QString(), QString(), this);
    // Taken from the page's size at this moment and not updated afterwards; a page 552 high gives
    // a spinner 497 high.
    m_spinner->setGeometry(0, 0, width(), height() - 55);
    m_spinner->hide();
}

void RegisterPageBase::startSpinner()
{
    m_spinner->raise();
    m_spinner->setLoadingState(0);
}

void RegisterPageBase::setUpPlainEdit(LineEditWithIcon *edit, const QString &placeholder)
{
    edit->setPlaceholderText(placeholder);
    edit->hideIcon();
    edit->setFontSize(16);
    edit->setTextColor(QStringLiteral("#646464"));
}

void RegisterPageBase::stopSpinner()
{
    m_spinner->setLoadingState(2);
    m_spinner->hide();
}

void RegisterPageBase::on_btnReturnLogin_clicked()
{
    emit signal_returnLogin();
}

void RegisterPageBase::on_closePushButton_clicked()
{
    qInfo("login window close btn clicked");
    // Closes the page only; the dialog hears of it through the signal below.
    close();
    emit signal_close();
}

void RegisterPageBase::on_pushBtnHelp_clicked()
{
    LoginWindowBase::openLoginHelp(this);
}

void RegisterPageBase::paintEvent(QPaintEvent *)
{
    RegisterPageLook::paint(this, m_background, m_widgetBg->y() + m_widgetBg->height());
}
