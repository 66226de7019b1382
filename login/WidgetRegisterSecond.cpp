/*
 * Requests an SMS code for the phone set by slot_phoneNum and submits it with the new password,
 * for registration or reset depending on the mode. Call init once before use, and slot_phoneNum
 * before a code is requested. A sent code locks its button for a countdown driven by m_timer. Both
 * kinds of submission share one set of reply slots, and success emits the password first and the
 * page change second.
 */
#include "login/WidgetRegisterSecond.h"

#include "ui_WidgetRegisterSecond.h"

#include "core/LogMask.h"
#include "login/LineEditWithIcon.h"
#include "login/PlaceholderLook.h"
#include "login/RegisterPageLook.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpUtil.h"
#include "net/StudentApis.h"
#include "widgets/StyleSheetUtil.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kSendCodeText = QStringLiteral("发送验证码");
const QString kCountDownText = QStringLiteral("%1s后重新获取");
// Sixty ticks of 1000 ms lock the button for about a minute.
constexpr int kCountdownSeconds = 60;
constexpr int kTickMs = 1000;

} // namespace

WidgetRegisterSecond::WidgetRegisterSecond(QWidget *parent)
    : RegisterPageBase(parent)
    , ui(std::make_unique<Ui::WidgetRegisterSecond>())
    , m_timer(new QTimer(this))
{
    ui->setupUi(this);
    keepPlaceholderLighter(ui->lineEdit_identify);
    // These members only point at widgets the form has created as children of this page; they own
    // nothing.
    m_widgetBg = ui->widget_bg;
    m_labelWarning = ui->label_warning;
    m_labelError = ui->label_code_errMsg;
    m_labelPhone = ui->label_phone;
    m_identify = ui->lineEdit_identify;
    m_btnValidateCode = ui->btnValidateCode;
    m_password = ui->widget_password;
    m_secondPass = ui->widget_secondPass;
}

WidgetRegisterSecond::~WidgetRegisterSecond() = default;

void WidgetRegisterSecond::init(int mode)
{
    m_mode = mode;
    m_password->setEchoMode(QLineEdit::Password);
    m_secondPass->setEchoMode(QLineEdit::Password);
    setUpPlainEdit(m_password, QStringLiteral("请设置6-12位密码"));
    setUpPlainEdit(m_secondPass, QStringLiteral("请再次输入密码"));
    m_labelWarning->hide();
    // A second init would connect the timer twice, and the countdown would then drop by two each
    // second.
    connect(m_timer, &QTimer::timeout, this, &WidgetRegisterSecond::on_btnValidateCode_update);

    createSpinner();
}

void WidgetRegisterSecond::slot_phoneNum(const QString &phone)
{
    m_labelPhone->setText(QStringLiteral("您的手机号是：%1").arg(phone));
    // Kept apart from the label, whose text wraps the number in a sentence, so that requests get
    // the bare number.
    m_phone = phone;
}

void WidgetRegisterSecond::on_btnValidateCode_clicked()
{
    // Any mode other than RegisterMode asks for a reset code here, whereas on_btnSubmit_clicked
    // ignores unknown modes.
    sendIndentifyCode(m_phone, m_mode == RegisterMode ? QStringLiteral("reg") : QStringLiteral("reset_pwd"));
}

void WidgetRegisterSecond::sendIndentifyCode(const QString &phone, const QString &action)
{
    qInfo("sendIndentifyCode, phoneNum:%s, action:%s", qUtf8Printable(maskMobileNumber(phone)), qUtf8Printable(action));
    // The button is still enabled at this point; the success slot alone locks it, so a failed
    // request can be repeated at once.
    watch(m_codeHolder, StudentApis::instance()->sentIdentifyCode(this, phone, action),
        &WidgetRegisterSecond::slot_onStart_sendIndentifyCode, &WidgetRegisterSecond::slot_onSuccess_sendIndentifyCode,
        &WidgetRegisterSecond::slot_onFailure_sendIndentifyCode);
}

void WidgetRegisterSecond::slot_onStart_sendIndentifyCode()
{
    startSpinner();
}

void WidgetRegisterSecond::slot_onSuccess_sendIndentifyCode(const QString &response)
{
    qInfo("slot_onSuccess_sendIndentifyCode, response:%s", qUtf8Printable(maskSecrets(response)));
    clearError();
    // Set before the label is built, so the button starts at 60 rather than at the value left by
    // an earlier run.
    m_countdown = kCountdownSeconds;
    m_timer->start(kTickMs);
    m_btnValidateCode->setEnabled(false);
    m_btnValidateCode->setText(kCountDownText.arg(m_countdown));
    stopSpinner();
}

void WidgetRegisterSecond::on_btnValidateCode_update()
{
    --m_countdown;
    m_btnValidateCode->setText(kCountDownText.arg(m_countdown));
    // At 1 the tick leaves 0, and the text just set for 0 is replaced at once by the send prompt.
    // The button is therefore free again on the sixtieth tick.
    if (m_countdown < 1)
        resetCodeButton();
}

// Ends the lock both when the countdown runs out and after a successful submission, when the timer
// may be running or idle; stopping an idle timer does nothing. m_countdown keeps its value until
// the next code is sent.
void WidgetRegisterSecond::resetCodeButton()
{
    m_btnValidateCode->setText(kSendCodeText);
    m_timer->stop();
    m_btnValidateCode->setEnabled(true);
}

void WidgetRegisterSecond::slot_onFailure_sendIndentifyCode(const BaseEntity &baseEntity)
{
    qCritical("slot_onFailure_sendIndentifyCode, %s", qUtf8Printable(maskSecrets(baseEntity.toString())));
    showError(RegisterPageLook::failureText(baseEntity));
    stopSpinner();
}

bool WidgetRegisterSecond::checkInput(const QString &code, const QString &password, const QString &confirmation)
{
    // An empty confirmation needs no entry of its own: it cannot equal a password that passed the
    // other checks. An empty password has its own message, apart from the one for a wrong length.
    return passesChecks({
        {!code.isEmpty(), "请输入正确的验证码"},
        {!password.isEmpty(), "请输入正确的密码"},
        {isPasswordLengthValid(password), "请输入6-12位密码"},
        {confirmation == password, "密码输入请保持一致"},
    });
}

void WidgetRegisterSecond::on_btnSubmit_clicked()
{
    const QString code = m_identify->text();
    const QString password = m_password->text();
    if (!checkInput(code, password, m_secondPass->text()))
        return;
    // The request carries this digest; the plain password stays in its field until the success
    // slot hands it on.
    const QString digest = md5Hex(password);
    // Neither the digest nor the SMS code goes to the log.
    qInfo("on_btnSubmit_clicked, mode:%d", m_mode);
    // An unknown mode sends nothing and leaves the page as it is.
    if (m_mode != RegisterMode && m_mode != ResetMode)
        return;
    const bool registering = m_mode == RegisterMode;
    StudentApis *api = StudentApis::instance();
    // Holder and request are picked by the same flag and must stay paired, so that each kind of
    // submission is tracked by its own holder.
    watch(registering ? m_registerHolder : m_resetHolder,
        registering ? api->registerSubmit(this, digest, code) : api->resetPasswordSubmit(this, digest, code),
        &WidgetRegisterSecond::slot_onStart_registerSubmit, &WidgetRegisterSecond::slot_onSuccess_registerSubmit,
        &WidgetRegisterSecond::slot_onFailure_registerSubmit);
}

void WidgetRegisterSecond::slot_onStart_registerSubmit()
{
    startSpinner();
}

void WidgetRegisterSecond::slot_onSuccess_registerSubmit(const QString &response)
{
    qInfo("slot_onSuccess_registerSubmit, response:%s", qUtf8Printable(maskSecrets(response)));
    clearError();
    // The countdown may still be running when the submission succeeds; without this the button
    // would stay locked if the page were used again.
    resetCodeButton();
    stopSpinner();
    // Emitted before the page change, so a directly connected receiver has the password before the
    // dialog moves on. It is the plain text, not the digest, and the fields keep it until
    // clearPasswords is called.
    emit signal_password(m_password->text());
    emit signal_nextStep();
}

void WidgetRegisterSecond::slot_onFailure_registerSubmit(const BaseEntity &baseEntity)
{
    qCritical("slot_onFailure_registerSubmit, %s", qUtf8Printable(maskSecrets(baseEntity.toString())));
    // The typed values and a running countdown are left alone, so the user can correct the entry
    // and submit again with the same code.
    showError(RegisterPageLook::failureText(baseEntity));
    stopSpinner();
}

void WidgetRegisterSecond::clearPasswords()
{
    m_password->setText(QString());
    m_secondPass->setText(QString());
}
