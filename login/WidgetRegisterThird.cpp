#include "login/WidgetRegisterThird.h"

#include "login/RegisterPageLook.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kForwardText = QStringLiteral("%1秒后跳转");
constexpr int kCountdownSeconds = 5;
constexpr int kTickMs = 1000;

} // namespace

WidgetRegisterThird::WidgetRegisterThird(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("WidgetRegisterThird"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(392, 544);
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_widgetBg = new QWidget(this);
    m_widgetBg->setObjectName(QStringLiteral("widget_bg"));
    pageLayout->addWidget(m_widgetBg);
    auto *layout = new QVBoxLayout(m_widgetBg);
    layout->addStretch(1);
    auto *box = new QWidget(m_widgetBg);
    box->setObjectName(QStringLiteral("widget"));
    box->setFixedSize(391, 151);
    auto *boxLayout = new QVBoxLayout(box);
    auto *label = new QLabel(box);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedSize(298, 140);
    boxLayout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addWidget(box, 0, Qt::AlignHCenter);
    m_labelSuccess = new QLabel(QStringLiteral("恭喜您账号注册成功"), m_widgetBg);
    m_labelSuccess->setObjectName(QStringLiteral("label_success"));
    m_labelSuccess->setFixedSize(197, 50);
    m_labelSuccess->setStyleSheet(QStringLiteral("color:#EB6968; font-size:18px;"));
    m_labelSuccess->setAlignment(Qt::AlignCenter);
    m_labelSuccess->setWordWrap(true);
    layout->addWidget(m_labelSuccess, 0, Qt::AlignHCenter);
    m_labelForward = new QLabel(m_widgetBg);
    m_labelForward->setObjectName(QStringLiteral("label_forward"));
    m_labelForward->setFixedSize(65, 20);
    m_labelForward->setStyleSheet(QStringLiteral("color:#A16B5E; font-size:14px;"));
    m_labelForward->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_labelForward, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void WidgetRegisterThird::init(int mode)
{
    m_mode = mode;
    connect(m_timer, &QTimer::timeout, this, &WidgetRegisterThird::slot_updateStatus);
    if (mode == 1)
        m_labelSuccess->setText(QStringLiteral("恭喜您，账号注册成功"));
    else if (mode == 2)
        m_labelSuccess->setText(QStringLiteral("新密码更新成功，请牢记您的新密码哦~"));
}

void WidgetRegisterThird::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_countdown = kCountdownSeconds;
    m_labelForward->setText(kForwardText.arg(m_countdown));
    m_timer->start(kTickMs);
}

void WidgetRegisterThird::slot_updateStatus()
{
    // A tick queued before the stop must not ask for a second return.
    if (m_countdown < 1)
        return;
    --m_countdown;
    m_labelForward->setText(kForwardText.arg(m_countdown));
    if (m_countdown < 1) {
        qInfo("time is unavailable!");
        emit signal_returnLogin();
        m_timer->stop();
    }
}

void WidgetRegisterThird::paintEvent(QPaintEvent *)
{
    RegisterPageLook::paint(
        this, QStringLiteral(":/image/login/register_completed_day.png"), m_widgetBg->y() + m_widgetBg->height());
}
