/*
 * Shows a short message that closes itself after a number of seconds, optionally with a countdown
 * behind the text. Two timers share one length of a second: a single-shot one closes the widget, a
 * repeating one only rewrites the label. Every resize event centres the widget in its parent.
 */
#include "widgets/promptMessageWidget.h"

#include "ui_promptMessageWidget.h"

#include <QDebug>
#include <QFontMetrics>
#include <QTimer>

namespace {
constexpr int kDefaultSecondMs = 1000;
int s_secondMs = kDefaultSecondMs;
} // namespace

promptMessageWidget::promptMessageWidget(const QString &text, QWidget *parent, int seconds, bool showCountdown)
    : QWidget(parent)
    , ui(std::make_unique<Ui::promptMessageWidget>())
    , m_mainWidget(parent)
    , m_text(text)
    , m_seconds(seconds)
    , m_showCountdown(showCountdown)
{
    ui->setupUi(this);
    // No window type is given, so with a parent this stays a child and move() takes the parent's
    // coordinates.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    m_closeTimer = new QTimer(this);
    m_closeTimer->setObjectName(QStringLiteral("timerClose"));
    m_closeTimer->setSingleShot(true);
    m_closeTimer->setInterval(seconds * s_secondMs);
    connect(m_closeTimer, &QTimer::timeout, this, &QWidget::close);
    m_closeTimer->start();

    const QString shown = m_showCountdown ? countdownText() : m_text;
    ui->label->setText(shown);
    // The sheet's font size applies only once the label is polished.
    ui->label->ensurePolished();
    // Measured with the starting count; the widget is only ever widened, never narrowed.
    const int textWidth = QFontMetrics(ui->label->font()).horizontalAdvance(shown);
    if (textWidth > width()) {
        resize(textWidth + 20, height());
    }

    if (m_showCountdown) {
        m_countdownTimer = new QTimer(this);
        m_countdownTimer->setObjectName(QStringLiteral("timerCountdown"));
        m_countdownTimer->setInterval(s_secondMs);
        connect(m_countdownTimer, &QTimer::timeout, this, &promptMessageWidget::slot_countdown);
        m_countdownTimer->start();
    }
}

promptMessageWidget::~promptMessageWidget() = default;

QString promptMessageWidget::displayedText() const
{
    return ui->label->text();
}

int promptMessageWidget::secondMs()
{
    return s_secondMs;
}

void promptMessageWidget::setSecondMsForTesting(int ms)
{
    // Affects prompts created afterwards, since running timers keep their interval. With 10, a 3
    // second prompt closes after 30 ms; zero or less restores the default.
    s_secondMs = ms > 0 ? ms : kDefaultSecondMs;
}

void promptMessageWidget::slot_countdown()
{
    --m_seconds;
    // A tick that comes after zero leaves the label alone, so no negative count appears.
    if (m_showCountdown && m_seconds >= 0) {
        ui->label->setText(countdownText());
    }
}

void promptMessageWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_mainWidget) {
        return;
    }
    // A 300 by 60 prompt in a 1024 by 690 parent lands at (362, 315).
    const int x = (m_mainWidget->width() - width()) / 2;
    const int y = (m_mainWidget->height() - height()) / 2;
    move(x, y);
    qInfo().noquote() << QStringLiteral("<toastMsg> move to (%1, %2)").arg(x).arg(y);
}

QString promptMessageWidget::countdownText() const
{
    return m_text + QStringLiteral(" (") + QString::number(m_seconds) + QStringLiteral(")");
}

promptMessageWidget *showPromptMessage(const QString &text, QWidget *parent, int seconds, bool showCountdown)
{
    auto *prompt = new promptMessageWidget(text, parent, seconds, showCountdown);
    // The prompt deletes itself once closed, by its timer or otherwise, so a caller must not use
    // the returned pointer beyond that.
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->show();
    return prompt;
}
