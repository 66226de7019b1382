#include "login/WidgetRegisterFirst.h"

#include "core/LogMask.h"
#include "login/LineEditWithIcon.h"
#include "login/LoginWindowBase.h"
#include "login/RegisterPageLook.h"
#include "login/VerifyCode.h"
#include "login/WidgetDate.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/StudentApis.h"
#include "widgets/LineEditEx.h"
#include "widgets/LoadingIconWidget.h"
#include "widgets/StyleSheetUtil.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kFieldSheet = QStringLiteral("font-size:16px; border:none; color:rgb(100,100,100);");

} // namespace

WidgetRegisterFirst::WidgetRegisterFirst(QWidget *parent)
    : RegisterPhonePage(parent)
{
    buildForm();
    m_referrer->setPlaceholderText(QStringLiteral("推荐人手机号(选填)"));
    m_referrer->hideIcon();
    m_referrer->setFontSize(16);
    m_referrer->setTextColor(QStringLiteral("#646464"));
    connect(m_birthday, &LineEditEx::clicked, this, &WidgetRegisterFirst::on_birthday_clicked);
    setUpPage();
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);

    findChild<QWidget *>(QStringLiteral("widget"))
        ->setStyleSheet(RegisterPageLook::isDay()
                ? QStringLiteral("QWidget#widget{border-radius:25px; border:4px solid "
                                 "#7EA73E;background-color:#FFFFFF;}")
                : QStringLiteral("QWidget#widget{border-radius:25px; border:4px solid "
                                 "#2E7A9D;background-color:#FFFFFF;}"));
}

void WidgetRegisterFirst::buildForm()
{
    setObjectName(QStringLiteral("WidgetRegisterFirst"));
    setWindowTitle(QStringLiteral("Form"));
    resize(392, 544);
    setMinimumSize(100, 544);
    setMaximumSize(395, 544);

    QVBoxLayout *layout = RegisterPageLook::addContentColumn(this, m_widgetBg);
    QWidget *content = layout->parentWidget();
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->setContentsMargins(26, 10, 26, 10);
    layout->setSpacing(0);

    QPushButton *help = nullptr;
    QPushButton *close = nullptr;
    RegisterPageLook::addTitleRow(layout, QStringLiteral("widget_2"), 295, 332, help, close);
    layout->addStretch(1);

    RegisterPageLook::addErrorRow(content, layout, QStringLiteral("label_phone_errMsg"),
        QStringLiteral("color: rgb(237, 53, 64);"), m_labelWarning, m_labelError);

    auto *card = new QWidget(content);
    card->setObjectName(QStringLiteral("widget"));
    card->setFixedSize(340, 200);
    m_phone = new LineEditWithIcon(card);
    m_phone->setObjectName(QStringLiteral("widget_phone"));
    m_phone->setGeometry(30, 20, 280, 40);
    auto *birthdayBox = new QWidget(card);
    birthdayBox->setObjectName(QStringLiteral("widget_birthday"));
    birthdayBox->setGeometry(30, 60, 280, 40);
    birthdayBox->setMaximumHeight(48);
    auto *birthdayLayout = new QHBoxLayout(birthdayBox);
    birthdayLayout->setContentsMargins(20, 4, 20, 4);
    birthdayLayout->setSpacing(8);
    m_birthday = new LineEditEx(birthdayBox);
    m_birthday->setObjectName(QStringLiteral("lineEdit_birthday"));
    m_birthday->setReadOnly(true);
    m_birthday->setStyleSheet(kFieldSheet);
    m_birthday->setPlaceholderText(QStringLiteral("输入孩子生日"));
    birthdayLayout->addWidget(m_birthday);
    auto *codeBox = new QWidget(card);
    codeBox->setObjectName(QStringLiteral("widget_code"));
    codeBox->setGeometry(30, 100, 280, 40);
    auto *codeLayout = new QHBoxLayout(codeBox);
    codeLayout->setContentsMargins(20, 4, 20, 4);
    m_code = new QLineEdit(codeBox);
    m_code->setObjectName(QStringLiteral("lineEdit_code"));
    m_code->setFixedHeight(28);
    m_code->setStyleSheet(kFieldSheet);
    m_code->setPlaceholderText(QStringLiteral("输入图片验证码"));
    m_btnCode = new QPushButton(codeBox);
    m_btnCode->setObjectName(QStringLiteral("btnCode"));
    m_btnCode->setFixedSize(74, 30);
    m_btnCode->setStyleSheet(QStringLiteral("QPushButton{border-image: url(:/image/login/refresh.png)}"));
    codeLayout->addWidget(m_code);
    codeLayout->addWidget(m_btnCode);
    m_referrer = new LineEditWithIcon(card);
    m_referrer->setObjectName(QStringLiteral("widget_recommend"));
    m_referrer->setGeometry(30, 140, 280, 40);
    m_referrer->setMaximumHeight(35);
    m_referrer->setStyleSheet(QStringLiteral("font:14px;"));
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto *next = new QPushButton(QStringLiteral("下一步"), content);
    next->setObjectName(QStringLiteral("btnNextStep"));
    next->setMinimumSize(258, 58);
    next->setMaximumSize(1800, 58);
    layout->addWidget(next, 0, Qt::AlignHCenter);

    QPushButton *back = RegisterPageLook::addReturnLoginRow(layout, QStringLiteral("黑体"), 12);

    connect(next, &QPushButton::clicked, this, &WidgetRegisterFirst::on_btnNextStep_clicked);
    connect(back, &QPushButton::clicked, this, &WidgetRegisterFirst::on_btnReturnLogin_clicked);
    connect(m_btnCode, &QPushButton::clicked, this, &WidgetRegisterFirst::on_btnCode_clicked);
    connect(close, &QPushButton::clicked, this, &WidgetRegisterFirst::on_closePushButton_clicked);
    connect(help, &QPushButton::clicked, this, &WidgetRegisterFirst::on_pushBtnHelp_clicked);
}

void WidgetRegisterFirst::on_btnNextStep_clicked()
{
    const QString phone = m_phone->text();
    const QString birthday = m_date ? m_date->date() : QString();
    const QString code = m_code->text();
    const QString referrer = m_referrer->text();
    if (!checkInput(phone, birthday, code, referrer))
        return;
    delete m_checkHolder.data();
    m_checkHolder = StudentApis::instance()->registerCheck(this, phone, code, birthday, referrer);
    watch(m_checkHolder.data(), &WidgetRegisterFirst::slot_onStart_registerCheck,
        &WidgetRegisterFirst::slot_onSuccess_registerCheck, &WidgetRegisterFirst::slot_onFailure_registerCheck);
}

bool WidgetRegisterFirst::checkInput(
    const QString &phone, const QString &birthday, const QString &code, const QString &referrer)
{
    return passesChecks({
        {!phone.isEmpty() && isMobileNumber(phone), "手机号错误!"},
        {!birthday.isEmpty() && isYearMonthText(birthday), "请选择孩子的生日"},
        {!code.isEmpty(), "请输入正确的验证码"},
        {referrer.isEmpty() || isMobileNumber(referrer), "请输入推荐人正确的手机号"},
    });
}

void WidgetRegisterFirst::slot_onStart_registerCheck()
{
    m_spinner->show();
    m_spinner->raise();
    m_spinner->setLoadingState(0);
}

void WidgetRegisterFirst::slot_onSuccess_registerCheck(const QString &response)
{
    qInfo("slot_onSuccess_registerCheck, response:%s", qUtf8Printable(maskSecrets(response)));
    checkPassed();
}

void WidgetRegisterFirst::slot_onFailure_registerCheck(const BaseEntity &baseEntity)
{
    qWarning("slot_onFailure_registerCheck, %s", qUtf8Printable(maskSecrets(baseEntity.toString())));
    checkFailed(baseEntity);
}

void WidgetRegisterFirst::on_birthday_clicked()
{
    if (!m_date) {
        m_date = new WidgetDate(this);
        connect(m_date, &WidgetDate::selecteDate, this, &WidgetRegisterFirst::slot_selectedDate);
    }
    placeDatePicker();
    m_date->setVisible(m_date->isHidden());
    if (m_date->isVisible())
        m_date->raise();
}

void WidgetRegisterFirst::placeDatePicker()
{
    if (!m_date)
        return;
    // The picker's boxes beside the field's prompt, never over it, and level with the field; the boxes
    // sit inside the picker's wider frame.
    m_birthday->ensurePolished();
    if (m_date->layout())
        m_date->layout()->activate();
    const QWidget *boxes = m_date->findChild<QWidget *>(QStringLiteral("widget_d"));
    const int inset = boxes ? boxes->x() : 0;
    const QPoint field = m_birthday->mapTo(this, QPoint(0, 0));
    const int x
        = field.x() + QFontMetrics(m_birthday->font()).horizontalAdvance(m_birthday->placeholderText()) + 8 - inset;
    const int y = field.y() + (m_birthday->height() - m_date->height()) / 2;
    m_date->move(x, y);
}

void WidgetRegisterFirst::slot_selectedDate(bool isSelected)
{
    if (!m_date)
        return;
    if (isSelected) {
        m_date->hide();
        m_birthday->setText(m_date->date());
    } else {
        m_birthday->clear();
    }
    m_code->setFocus(Qt::OtherFocusReason);
}

void WidgetRegisterFirst::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDatePicker();
    if (m_spinner)
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}
