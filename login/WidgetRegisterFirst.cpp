/*
 * Collects phone, birthday, picture code and optional referrer, and has the server check them
 * before the dialog moves on. The next button runs checkInput, then registerCheck, whose reply
 * ends in checkPassed or checkFailed of the base page. The birthday comes from a WidgetDate that
 * is created on the first click on the field; its selecteDate signal fills or clears the field,
 * while the request reads the picker itself.
 */
#include "login/WidgetRegisterFirst.h"

#include "ui_WidgetRegisterFirst.h"

#include "core/LogMask.h"
#include "login/LineEditWithIcon.h"
#include "login/LoginWindowBase.h"
#include "login/PlaceholderLook.h"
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

WidgetRegisterFirst::WidgetRegisterFirst(QWidget *parent)
    : RegisterPhonePage(parent)
    , ui(std::make_unique<Ui::WidgetRegisterFirst>())
{
    ui->setupUi(this);
    keepPlaceholderLighter(ui->lineEdit_code);
    keepPlaceholderLighter(ui->lineEdit_birthday);
    m_birthday = ui->lineEdit_birthday;
    m_referrer = ui->widget_recommend;
    setUpPlainEdit(m_referrer, QStringLiteral("推荐人手机号(选填)"));
    // Connected by hand because the member's name matches no widget of the form.
    connect(m_birthday, &LineEditEx::clicked, this, &WidgetRegisterFirst::on_birthday_clicked);
    setUpPage(
        {ui->widget_bg, ui->label_warning, ui->label_phone_errMsg, ui->widget_phone, ui->lineEdit_code, ui->btnCode});
    // Used without the null check that resizeEvent makes, so the spinner has to exist by this
    // point.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);

    // The #widget selector keeps the border on this one frame; a bare rule would also reach its
    // children.
    ui->widget->setStyleSheet(RegisterPageLook::isDay()
            ? QStringLiteral("QWidget#widget{border-radius:25px; border:4px solid "
                             "#7EA73E;background-color:#FFFFFF;}")
            : QStringLiteral("QWidget#widget{border-radius:25px; border:4px solid "
                             "#2E7A9D;background-color:#FFFFFF;}"));
}

WidgetRegisterFirst::~WidgetRegisterFirst() = default;

void WidgetRegisterFirst::on_btnNextStep_clicked()
{
    const QString phone = m_phone->text();
    // Without a picker the birthday is empty and fails the check below. Otherwise it is the
    // picker's own text, such as "2015/3", or its prompts while nothing is chosen, which is why
    // the format is tested too.
    const QString birthday = m_date ? m_date->date() : QString();
    const QString code = m_code->text();
    const QString referrer = m_referrer->text();
    if (!checkInput(phone, birthday, code, referrer))
        return;
    watch(m_checkHolder, StudentApis::instance()->registerCheck(this, phone, code, birthday, referrer),
        &WidgetRegisterFirst::slot_onStart_registerCheck, &WidgetRegisterFirst::slot_onSuccess_registerCheck,
        &WidgetRegisterFirst::slot_onFailure_registerCheck);
}

bool WidgetRegisterFirst::checkInput(
    const QString &phone, const QString &birthday, const QString &code, const QString &referrer)
{
    // The referrer is the one optional entry: empty passes, but anything typed has to be a mobile
    // number. All four conditions are worked out before passesChecks is called, so none may rely
    // on an earlier one having held.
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
    startSpinner();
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
        // Connected after construction, so the selecteDate(false) that the picker emits while
        // filling its boxes does not reach this page.
        connect(m_date, &WidgetDate::selecteDate, this, &WidgetRegisterFirst::slot_selectedDate);
    }
    placeDatePicker();
    // A new child starts hidden, so the first click shows the picker and the next one hides it
    // again.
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
    // Before its first show the picker's layout may not have run yet, and the inset read below
    // would then be stale. Polishing the field, just above, likewise applies its style sheet font
    // before the prompt is measured.
    if (m_date->layout())
        m_date->layout()->activate();
    const QWidget *boxes = m_date->findChild<QWidget *>(QStringLiteral("widget_d"));
    const int inset = boxes ? boxes->x() : 0;
    const QPoint field = m_birthday->mapTo(this, QPoint(0, 0));
    // With the field at x 40, a prompt 120 wide and an inset of 10, x is 40 + 120 + 8 - 10 = 158,
    // which puts the boxes at 168, 8 pixels past the prompt.
    const int x
        = field.x() + QFontMetrics(m_birthday->font()).horizontalAdvance(m_birthday->placeholderText()) + 8 - inset;
    // A picker taller than the field overhangs evenly: field y 200 and height 40 with a picker
    // height of 60 give y 190.
    const int y = field.y() + (m_birthday->height() - m_date->height()) / 2;
    m_date->move(x, y);
}

// Choosing another year while a month is remembered brings false and then true, so the field is
// cleared, filled again and the picker closes. Without a remembered month only false arrives and
// the picker stays open for the month.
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
    // The picker is placed by hand, outside any layout, so it has to follow the field on each
    // resize; before it exists the call does nothing.
    placeDatePicker();
    if (m_spinner)
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}
