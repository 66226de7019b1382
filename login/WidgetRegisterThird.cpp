/*
 * Shows the success text and counts down five seconds before asking, through signal_returnLogin,
 * to go back to the login. Call init once before the page is shown: it connects the timer and
 * picks the text. Each show then restarts the countdown.
 */
#include "login/WidgetRegisterThird.h"

#include "ui_WidgetRegisterThird.h"

#include "login/RegisterPageLook.h"

#include <QLabel>
#include <QTimer>

namespace {

const QString kForwardText = QStringLiteral("%1秒后跳转");
constexpr int kCountdownSeconds = 5;
constexpr int kTickMs = 1000;

} // namespace

WidgetRegisterThird::WidgetRegisterThird(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetRegisterThird>())
    , m_timer(new QTimer(this))
{
    ui->setupUi(this);
}

WidgetRegisterThird::~WidgetRegisterThird() = default;

void WidgetRegisterThird::init(int mode)
{
    m_mode = mode;
    connect(m_timer, &QTimer::timeout, this, &WidgetRegisterThird::slot_updateStatus);
    // 1 and 2 are the values of RegisterMode and ResetMode in WidgetRegisterSecond; any other mode
    // keeps the form's own text.
    if (mode == 1)
        ui->label_success->setText(QStringLiteral("恭喜您，账号注册成功"));
    else if (mode == 2)
        ui->label_success->setText(QStringLiteral("新密码更新成功，请牢记您的新密码哦~"));
}

void WidgetRegisterThird::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reset on every show, because a finished countdown stays at 0 and slot_updateStatus would
    // ignore each tick.
    m_countdown = kCountdownSeconds;
    ui->label_forward->setText(kForwardText.arg(m_countdown));
    m_timer->start(kTickMs);
}

void WidgetRegisterThird::slot_updateStatus()
{
    // A tick queued before the stop must not ask for a second return.
    if (m_countdown < 1)
        return;
    --m_countdown;
    ui->label_forward->setText(kForwardText.arg(m_countdown));
    // From 5, the fifth tick reaches 0 and emits the signal. The count is already 0 at that
    // moment, so a tick arriving while a receiver is still busy is dropped by the guard above.
    if (m_countdown < 1) {
        qInfo("time is unavailable!");
        emit signal_returnLogin();
        m_timer->stop();
    }
}

void WidgetRegisterThird::paintEvent(QPaintEvent *)
{
    // The done page keeps the skin of the pages before it: at night it is the night sky.
    RegisterPageLook::paint(this,
        RegisterPageLook::isDay() ? QStringLiteral(":/image/login/register_completed_day.png")
                                  : QStringLiteral(":/image/login/register_completed_night.png"),
        ui->widget_bg->y() + ui->widget_bg->height());
}
