/*
 * Takes a phone number and picture code and has the server check them before a password reset goes
 * on. The next button validates both texts and sends resetPasswordCheck; the reply slots pass the
 * outcome to checkPassed or checkFailed of the base page.
 */
#include "login/WidgetResetPasswordFirst.h"

#include "ui_WidgetResetPasswordFirst.h"

#include "core/LogMask.h"
#include "login/PlaceholderLook.h"
#include "net/StudentApis.h"
#include "widgets/StyleSheetUtil.h"

WidgetResetPasswordFirst::WidgetResetPasswordFirst(QWidget *parent)
    : RegisterPhonePage(parent)
    , ui(std::make_unique<Ui::WidgetResetPasswordFirst>())
{
    ui->setupUi(this);
    keepPlaceholderLighter(ui->lineEdit_code);
    // Hands the form's widgets to the base page; m_phone and m_code, read by the next button, are
    // not assigned in this class, so setupUi has to run first.
    setUpPage(
        {ui->widget_bg, ui->label_warning, ui->label_phone_errMsg, ui->widget_phone, ui->lineEdit_code, ui->btnCode});
}

WidgetResetPasswordFirst::~WidgetResetPasswordFirst() = default;

void WidgetResetPasswordFirst::on_btnNextStep_clicked()
{
    const QString phone = m_phone->text();
    const QString code = m_code->text();
    // Both conditions are evaluated before the call; a failed one ends the click without a
    // request.
    if (!passesChecks({
            {!phone.isEmpty() && isMobileNumber(phone), "手机号错误!"},
            {!code.isEmpty(), "请输入正确的验证码"},
        }))
        return;
    watch(m_checkHolder, StudentApis::instance()->resetPasswordCheck(this, phone, code),
        &WidgetResetPasswordFirst::slot_onStart_resetPasswordCheck,
        &WidgetResetPasswordFirst::slot_onSuccess_resetPasswordCheck,
        &WidgetResetPasswordFirst::slot_onFailure_resetPasswordCheck);
}

void WidgetResetPasswordFirst::slot_onStart_resetPasswordCheck()
{
    startSpinner();
}

void WidgetResetPasswordFirst::slot_onSuccess_resetPasswordCheck(const QString &response)
{
    // Replies are masked before they reach the log, here and in the failure slot.
    qInfo("slot_onSuccess_resetPasswordCheck, response:%s", qUtf8Printable(maskSecrets(response)));
    checkPassed();
}

void WidgetResetPasswordFirst::slot_onFailure_resetPasswordCheck(const BaseEntity &baseEntity)
{
    qWarning("slot_onFailure_resetPasswordCheck, %s", qUtf8Printable(maskSecrets(baseEntity.toString())));
    checkFailed(baseEntity);
}
