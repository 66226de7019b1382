/*
 * Runs a frame animation in a label from a timer. setLoadingState drives it: state 0 resets the
 * frame and starts the timer, whose timeouts reach slot_showLoadingImage, while states 1 and 2 go
 * through finish, which stops the timer. The tick length is shared by all instances and read when
 * spinning starts.
 */
#include "widgets/LoadingIconWidget.h"

#include "ui_LoadingIconWidget.h"

#include <QTimer>

namespace {
constexpr int kDefaultTickMs = 50;
constexpr int kFrameCount = 12;
int s_tickMs = kDefaultTickMs;
} // namespace

LoadingIconWidget::LoadingIconWidget(const QString &failureImage, const QString &successImage, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::LoadingIconWidget>())
    , m_failureImage(failureImage)
    , m_successImage(successImage)
{
    ui->setupUi(this);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timerFrames"));
    connect(m_timer, &QTimer::timeout, this, &LoadingIconWidget::slot_showLoadingImage);
}

LoadingIconWidget::~LoadingIconWidget() = default;

void LoadingIconWidget::setLoadingState(int state)
{
    switch (state) {
    case 0:
        m_frame = 0;
        // Starting a running timer restarts it, so a repeated state 0 begins again from picture 1.
        m_timer->start(s_tickMs);
        ui->label->setStyleSheet(QStringLiteral("border-image: url(:/image/loading/1.png);"));
        show();
        break;
    case 1:
        finish(m_failureImage);
        break;
    case 2:
        finish(m_successImage);
        break;
    default:
        break;
    }
}

void LoadingIconWidget::finish(const QString &image)
{
    // With an empty path the label keeps the last frame's sheet.
    if (!image.isEmpty()) {
        ui->label->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(image));
    }
    hide();
    m_timer->stop();
}

bool LoadingIconWidget::isSpinning() const
{
    return m_timer->isActive();
}

QString LoadingIconWidget::frameStyleSheet() const
{
    return ui->label->styleSheet();
}

int LoadingIconWidget::tickMs()
{
    return s_tickMs;
}

void LoadingIconWidget::setTickMsForTesting(int ms)
{
    // Zero or a negative value brings back 50 ms; a spinner already running keeps its interval
    // until its next state 0.
    s_tickMs = ms > 0 ? ms : kDefaultTickMs;
}

void LoadingIconWidget::slot_showLoadingImage()
{
    ++m_frame;
    // State 0 has already put up 1.png, so frame 1 shows 2.png; frame 11 shows 12.png and frame
    // 12, with remainder 0, returns to 1.png.
    ui->label->setStyleSheet(
        QStringLiteral("border-image: url(:/image/loading/%1.png);").arg(m_frame % kFrameCount + 1));
}
