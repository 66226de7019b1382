#include "login/WidgetRegisterSecond.h"

#include "core/LogMask.h"
#include "login/LineEditWithIcon.h"
#include "login/RegisterPageLook.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpUtil.h"
#include "net/StudentApis.h"
#include "widgets/LoadingIconWidget.h"
#include "widgets/StyleSheetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kSendCodeText = QStringLiteral("发送验证码");
const QString kCountDownText = QStringLiteral("%1s后重新获取");
constexpr int kCountdownSeconds = 60;
constexpr int kTickMs = 1000;

void setUpPasswordEdit(LineEditWithIcon *edit, const QString &placeholder)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setPlaceholderText(placeholder);
    edit->hideIcon();
    edit->setFontSize(16);
    edit->setTextColor(QStringLiteral("#646464"));
}

} // namespace

WidgetRegisterSecond::WidgetRegisterSecond(QWidget *parent)
    : RegisterPageBase(parent)
    , m_timer(new QTimer(this))
{
    buildForm();
}

void WidgetRegisterSecond::buildForm()
{
    setObjectName(QStringLiteral("WidgetRegisterSecond"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(400, 552);
    setStyleSheet(QStringLiteral("QWidget#WidgetRegisterSecond{border-radius:10px;}"));

    QVBoxLayout *layout = RegisterPageLook::addContentColumn(this, m_widgetBg);
    QWidget *content = layout->parentWidget();
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->setContentsMargins(26, 10, 26, 10);
    layout->setSpacing(0);

    QPushButton *help = nullptr;
    QPushButton *close = nullptr;
    RegisterPageLook::addTitleRow(layout, QStringLiteral("widget_9"), 305, 340, help, close);
    layout->addStretch(1);

    RegisterPageLook::addErrorRow(content, layout, QStringLiteral("label_code_errMsg"),
        QStringLiteral("font:14px; color:#FF3737;"), m_labelWarning, m_labelError);

    auto *card = new QWidget(content);
    card->setObjectName(QStringLiteral("widget"));
    card->setFixedSize(340, 200);
    m_labelPhone = new QLabel(card);
    m_labelPhone->setObjectName(QStringLiteral("label_phone"));
    m_labelPhone->setGeometry(30, 5, 281, 37);
    m_labelPhone->setAlignment(Qt::AlignCenter);
    auto *codeBox = new QWidget(card);
    codeBox->setObjectName(QStringLiteral("widget_code"));
    codeBox->setGeometry(30, 43, 280, 48);
    m_identify = new QLineEdit(codeBox);
    m_identify->setObjectName(QStringLiteral("lineEdit_identify"));
    m_identify->setGeometry(0, 10, 170, 28);
    m_identify->setStyleSheet(
        QStringLiteral("border:none; font-size:16px; padding-left:20px; color:rgb(100,100,100);"));
    m_identify->setPlaceholderText(QStringLiteral("输入验证码"));
    auto *buttonBox = new QWidget(codeBox);
    buttonBox->setObjectName(QStringLiteral("widget_6"));
    buttonBox->setGeometry(177, 12, 100, 24);
    m_btnValidateCode = new QPushButton(kSendCodeText, buttonBox);
    m_btnValidateCode->setObjectName(QStringLiteral("btnValidateCode"));
    m_btnValidateCode->setGeometry(0, 0, 100, 22);
    m_password = new LineEditWithIcon(card);
    m_password->setObjectName(QStringLiteral("widget_password"));
    m_password->setGeometry(30, 91, 280, 48);
    auto *secondBox = new QWidget(card);
    secondBox->setObjectName(QStringLiteral("widget_8"));
    secondBox->setGeometry(30, 139, 280, 46);
    m_secondPass = new LineEditWithIcon(secondBox);
    m_secondPass->setObjectName(QStringLiteral("widget_secondPass"));
    m_secondPass->setGeometry(0, 2, 280, 46);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto *submit = new QPushButton(QStringLiteral("提 交"), content);
    submit->setObjectName(QStringLiteral("btnSubmit"));
    submit->setMinimumSize(258, 58);
    submit->setMaximumSize(280, 58);
    layout->addWidget(submit, 0, Qt::AlignHCenter);

    QPushButton *back = RegisterPageLook::addReturnLoginRow(layout, QStringLiteral("宋体"), 10);

    connect(m_btnValidateCode, &QPushButton::clicked, this, &WidgetRegisterSecond::on_btnValidateCode_clicked);
    connect(submit, &QPushButton::clicked, this, &WidgetRegisterSecond::on_btnSubmit_clicked);
    connect(back, &QPushButton::clicked, this, &WidgetRegisterSecond::on_btnReturnLogin_clicked);
    connect(close, &QPushButton::clicked, this, &WidgetRegisterSecond::on_closePushButton_clicked);
    connect(help, &QPushButton::clicked, this, &WidgetRegisterSecond::on_pushBtnHelp_clicked);
}

void WidgetRegisterSecond::init(int mode)
{
    m_mode = mode;
    setUpPasswordEdit(m_password, QStringLiteral("请设置6-12位密码"));
    setUpPasswordEdit(m_secondPass, QStringLiteral("请再次输入密码"));
    m_labelWarning->hide();
    connect(m_timer, &QTimer::timeout, this, &WidgetRegisterSecond::on_btnValidateCode_update);

    m_spinner = new LoadingIconWidget(QString(), QString(), this);
    m_spinner->setGeometry(0, 0, width(), height() - 55);
    m_spinner->hide();
}

void WidgetRegisterSecond::slot_phoneNum(const QString &phone)
{
    m_labelPhone->setText(QStringLiteral("您的手机号是：%1").arg(phone));
    m_phone = phone;
}

void WidgetRegisterSecond::on_btnValidateCode_clicked()
{
    sendIndentifyCode(m_phone, m_mode == RegisterMode ? QStringLiteral("reg") : QStringLiteral("reset_pwd"));
}

void WidgetRegisterSecond::sendIndentifyCode(const QString &phone, const QString &action)
{
    qInfo("sendIndentifyCode, phoneNum:%s, action:%s", qUtf8Printable(maskMobileNumber(phone)), qUtf8Printable(action));
    delete m_codeHolder.data();
    m_codeHolder = StudentApis::instance()->sentIdentifyCode(this, phone, action);
    watch(m_codeHolder.data(), &WidgetRegisterSecond::slot_onStart_sendIndentifyCode,
        &WidgetRegisterSecond::slot_onSuccess_sendIndentifyCode,
        &WidgetRegisterSecond::slot_onFailure_sendIndentifyCode);
}

void WidgetRegisterSecond::slot_onStart_sendIndentifyCode()
{
    m_spinner->raise();
    m_spinner->setLoadingState(0);
}

void WidgetRegisterSecond::slot_onSuccess_sendIndentifyCode(const QString &response)
{
    qInfo("slot_onSuccess_sendIndentifyCode, response:%s", qUtf8Printable(maskSecrets(response)));
    clearError();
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
    if (m_countdown < 1)
        resetCodeButton();
}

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
    const QString digest = md5Hex(password);
    // Neither the digest nor the SMS code goes to the log.
    qInfo("on_btnSubmit_clicked, mode:%d", m_mode);
    QPointer<EntityNetworkReplyHolder> *slot = nullptr;
    if (m_mode == RegisterMode) {
        delete m_registerHolder.data();
        m_registerHolder = StudentApis::instance()->registerSubmit(this, digest, code);
        slot = &m_registerHolder;
    } else if (m_mode == ResetMode) {
        delete m_resetHolder.data();
        m_resetHolder = StudentApis::instance()->resetPasswordSubmit(this, digest, code);
        slot = &m_resetHolder;
    } else {
        return;
    }
    watch(slot->data(), &WidgetRegisterSecond::slot_onStart_registerSubmit,
        &WidgetRegisterSecond::slot_onSuccess_registerSubmit, &WidgetRegisterSecond::slot_onFailure_registerSubmit);
}

void WidgetRegisterSecond::slot_onStart_registerSubmit()
{
    m_spinner->raise();
    m_spinner->setLoadingState(0);
}

void WidgetRegisterSecond::slot_onSuccess_registerSubmit(const QString &response)
{
    qInfo("slot_onSuccess_registerSubmit, response:%s", qUtf8Printable(maskSecrets(response)));
    clearError();
    resetCodeButton();
    stopSpinner();
    emit signal_password(m_password->text());
    emit signal_nextStep();
}

void WidgetRegisterSecond::slot_onFailure_registerSubmit(const BaseEntity &baseEntity)
{
    qCritical("slot_onFailure_registerSubmit, %s", qUtf8Printable(maskSecrets(baseEntity.toString())));
    showError(RegisterPageLook::failureText(baseEntity));
    stopSpinner();
}

void WidgetRegisterSecond::clearPasswords()
{
    m_password->setText(QString());
    m_secondPass->setText(QString());
}
