/*
 * Runs the phone step of a dialog: it keeps a picture code on the code button and turns the
 * server's answer about the phone into either the next page or an error. A picture is requested
 * during setup, on a click of the button and after a refused check.
 */
#include "login/RegisterPhonePage.h"

#include "login/LineEditWithIcon.h"
#include "login/RegisterPageLook.h"
#include "login/VerifyCode.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

RegisterPhonePage::RegisterPhonePage(QWidget *parent)
    : RegisterPageBase(parent)
{ }

void RegisterPhonePage::setUpPage(const PhoneParts &parts)
{
    // The base class paints from the background and writes errors to the labels, so its pointers
    // are set before anything else.
    m_widgetBg = parts.background;
    m_labelWarning = parts.warning;
    m_labelError = parts.errorLine;
    m_phone = parts.phone;
    m_code = parts.code;
    m_btnCode = parts.codeButton;
    setUpPlainEdit(m_phone, QStringLiteral("输入手机号"));
    m_labelWarning->hide();

    createSpinner();

    getVerifyCode();
}

void RegisterPhonePage::getVerifyCode()
{
    // The leading :: picks the free function, which the member of the same name would otherwise
    // hide.
    m_codeHolder = ::getVerifyCode(this, m_btnCode);
    watchVerifyCode(m_codeHolder.data(), this, &RegisterPhonePage::slot_onStart_getVerifyCode,
        &RegisterPhonePage::slot_onSuccess_getVerifyCode, &RegisterPhonePage::slot_onFailure_getVerifyCode);
}

void RegisterPhonePage::slot_onStart_getVerifyCode()
{
    qInfo("slot_onStart_getVerifyCode");
}

void RegisterPhonePage::slot_onSuccess_getVerifyCode(const QString &filePath)
{
    qInfo("slot_onSuccess_getVerifyCode, filePath:%s", qUtf8Printable(filePath));
    showVerifyCodeImage(m_btnCode, filePath);
}

void RegisterPhonePage::slot_onFailure_getVerifyCode(int errorCode)
{
    qWarning("slot_onFailure_getVerifyCode, errorCode:%d", errorCode);
    showVerifyCodeFallback(m_btnCode);
}

void RegisterPhonePage::checkPassed()
{
    clearError();
    stopSpinner();
    // The dialog turns to its second page first; the phone reaches that page and the dialog just
    // after.
    emit signal_nextStep();
    emit signal_phoneNum(m_phone->text());
}

void RegisterPhonePage::checkFailed(const BaseEntity &failure)
{
    showError(RegisterPageLook::failureText(failure));
    // The typed code belongs to the picture that is about to be replaced, so it goes too.
    m_code->clear();
    stopSpinner();
    getVerifyCode();
}

void RegisterPhonePage::on_btnCode_clicked()
{
    getVerifyCode();
}
