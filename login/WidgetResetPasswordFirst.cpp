#include "login/WidgetResetPasswordFirst.h"

#include "core/LogMask.h"
#include "login/LineEditWithIcon.h"
#include "login/LoginWindowBase.h"
#include "login/RegisterPageLook.h"
#include "login/VerifyCode.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/StudentApis.h"
#include "widgets/LoadingIconWidget.h"
#include "widgets/StyleSheetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

WidgetResetPasswordFirst::WidgetResetPasswordFirst(QWidget *parent)
    : RegisterPhonePage(parent)
{
    buildForm();
    setUpPage();
}

void WidgetResetPasswordFirst::buildForm()
{
    setObjectName(QStringLiteral("WidgetResetPasswordFirst"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 552);
    setMaximumSize(401, 552);

    QVBoxLayout *layout = RegisterPageLook::addContentColumn(this, m_widgetBg);
    QWidget *content = layout->parentWidget();
    layout->setContentsMargins(0, 0, 0, 0);

    auto *titleBox = new QWidget(content);
    titleBox->setObjectName(QStringLiteral("widget_3"));
    auto *titleLayout = new QHBoxLayout(titleBox);
    titleLayout->setContentsMargins(13, 0, 0, 0);
    auto *title = new QWidget(titleBox);
    title->setObjectName(QStringLiteral("widget_2"));
    title->setFixedSize(358, 40);
    auto *help = new QPushButton(title);
    help->setObjectName(QStringLiteral("pushBtnHelp"));
    help->setGeometry(285, 10, 28, 28);
    auto *close = new QPushButton(title);
    close->setObjectName(QStringLiteral("closePushButton"));
    close->setGeometry(320, 10, 28, 28);
    titleLayout->addWidget(title);
    layout->addWidget(titleBox);
    layout->addStretch(1);

    RegisterPageLook::addErrorRow(content, layout, QStringLiteral("label_phone_errMsg"),
        QStringLiteral("font:14px; color:#FF3737;"), m_labelWarning, m_labelError);

    auto *card = new QWidget(content);
    card->setObjectName(QStringLiteral("widget"));
    card->setFixedSize(320, 108);
    auto *cardLayout = new QVBoxLayout(card);
    m_phone = new LineEditWithIcon(card);
    m_phone->setObjectName(QStringLiteral("widget_phone"));
    m_phone->setFixedSize(280, 40);
    auto *codeBox = new QWidget(card);
    codeBox->setObjectName(QStringLiteral("widget_code"));
    codeBox->setFixedSize(280, 40);
    auto *codeLayout = new QHBoxLayout(codeBox);
    codeLayout->setContentsMargins(20, 4, 20, 10);
    m_code = new QLineEdit(codeBox);
    m_code->setObjectName(QStringLiteral("lineEdit_code"));
    m_code->setFixedHeight(28);
    m_code->setStyleSheet(QStringLiteral("font-size:16px; border:none; color:rgb(100,100,100);"));
    m_code->setPlaceholderText(QStringLiteral("输入图片验证码"));
    m_btnCode = new QPushButton(codeBox);
    m_btnCode->setObjectName(QStringLiteral("btnCode"));
    m_btnCode->setFixedSize(74, 30);
    m_btnCode->setStyleSheet(QStringLiteral("QPushButton{border-image: url(:/image/login/refresh.png)}"));
    codeLayout->addWidget(m_code);
    codeLayout->addWidget(m_btnCode);
    cardLayout->addWidget(m_phone, 0, Qt::AlignHCenter);
    cardLayout->addWidget(codeBox, 0, Qt::AlignHCenter);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto *next = new QPushButton(QStringLiteral("下一步"), content);
    next->setObjectName(QStringLiteral("btnNextStep"));
    next->setFixedSize(258, 58);
    layout->addWidget(next, 0, Qt::AlignHCenter);
    auto *back = new QPushButton(QStringLiteral("返回登录"), content);
    back->setObjectName(QStringLiteral("btnReturnLogin"));
    back->setFixedSize(120, 24);
    back->setCursor(Qt::PointingHandCursor);
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(next, &QPushButton::clicked, this, &WidgetResetPasswordFirst::on_btnNextStep_clicked);
    connect(back, &QPushButton::clicked, this, &WidgetResetPasswordFirst::on_btnReturnLogin_clicked);
    connect(m_btnCode, &QPushButton::clicked, this, &WidgetResetPasswordFirst::on_btnCode_clicked);
    connect(close, &QPushButton::clicked, this, &WidgetResetPasswordFirst::on_closePushButton_clicked);
    connect(help, &QPushButton::clicked, this, &WidgetResetPasswordFirst::on_pushBtnHelp_clicked);
}

void WidgetResetPasswordFirst::on_btnNextStep_clicked()
{
    const QString phone = m_phone->text();
    const QString code = m_code->text();
    if (!passesChecks({
            {!phone.isEmpty() && isMobileNumber(phone), "手机号错误!"},
            {!code.isEmpty(), "请输入正确的验证码"},
        }))
        return;
    delete m_checkHolder.data();
    m_checkHolder = StudentApis::instance()->resetPasswordCheck(this, phone, code);
    watch(m_checkHolder.data(), &WidgetResetPasswordFirst::slot_onStart_resetPasswordCheck,
        &WidgetResetPasswordFirst::slot_onSuccess_resetPasswordCheck,
        &WidgetResetPasswordFirst::slot_onFailure_resetPasswordCheck);
}

void WidgetResetPasswordFirst::slot_onStart_resetPasswordCheck()
{
    m_spinner->raise();
    m_spinner->setLoadingState(0);
}

void WidgetResetPasswordFirst::slot_onSuccess_resetPasswordCheck(const QString &response)
{
    qInfo("slot_onSuccess_resetPasswordCheck, response:%s", qUtf8Printable(maskSecrets(response)));
    checkPassed();
}

void WidgetResetPasswordFirst::slot_onFailure_resetPasswordCheck(const BaseEntity &baseEntity)
{
    qWarning("slot_onFailure_resetPasswordCheck, %s", qUtf8Printable(maskSecrets(baseEntity.toString())));
    checkFailed(baseEntity);
}
