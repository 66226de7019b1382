/*
 * Paints one step of the guide over a frozen capture of a target widget. setTarget and
 * setGuideRect have to come before showStep, which takes the capture, fills the bubble and asks
 * for a repaint; paintEvent then draws the dimmed picture, puts the bright areas on top and shows
 * the bubble. The button reports the step through signal_completeGuid and closes the overlay, so
 * the receiver decides what follows.
 */
#include "home/StudyGuidWidget.h"

#include "ui_StudyGuidWidget.h"

#include "home/AnimationBanner.h"
#include "home/GuideSnapshot.h"

#include <QPainter>

namespace {

constexpr int kDimAlpha = 80;

QString message(const char *text)
{
    return QStringLiteral("    ") + QString::fromUtf8(text);
}

} // namespace

StudyGuidWidget::StudyGuidWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StudyGuidWidget>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The first paint shows the bubble, over the capture.
    ui->guidwidget->hide();

    const QString done = QStringLiteral("完 成");
    // Places are relative to the guide rect. The first areas follow each other 137 px apart (y 91,
    // 228, 365, 502), so a change of the tab height has to be repeated here.
    m_steps = {
        {done, message("这里是新的一节课会学到的知识以及学习秘籍哦~"), QPoint(194, 3), QRect(45, 91, 115, 100),
            QRect()},
        {done, message("这里是新的一节课的电子教材哦~"), QPoint(194, 131), QRect(45, 228, 115, 100), QRect()},
        {done, message("这里可以听到课程相关的音频，点击上面的播放按钮才能听到音频哦~"), QPoint(194, 267),
            QRect(45, 365, 115, 100), QRect(250, 90, 211, 198)},
        {done, message("这里可以看有趣的课程视频，点击视频就可以全屏播放哦~"), QPoint(194, 404),
            QRect(45, 502, 115, 100), QRect(250, 90, 234, 201)},
    };
}

StudyGuidWidget::~StudyGuidWidget() = default;

void StudyGuidWidget::setTarget(QWidget *target)
{
    m_capture.setTarget(target);
    m_capture.setOverlay(this);
}

void StudyGuidWidget::setGuideRect(const QRect &rect)
{
    m_capture.setRect(rect);
    setFixedSize(rect.size());
}

void StudyGuidWidget::showStep(int textStep, int highlightStep)
{
    m_capture.capture(kDimAlpha);
    // An index outside the steps would leave nothing to show: the nearest step stands in.
    m_textStep = qBound(0, textStep, kStepCount - 1);
    m_highlightStep = qBound(0, highlightStep, kStepCount - 1);
    // Points into m_steps, which is filled in the constructor and must not change afterwards, or
    // the pointer would dangle.
    m_currentStep = &m_steps.at(m_textStep);
    ui->btnNext->setText(m_currentStep->buttonText);
    ui->labMessage->setText(m_currentStep->message);
    ui->guidwidget->move(m_steps.at(m_highlightStep).bubblePos);
    update();
}

QVector<QRect> StudyGuidWidget::highlights() const
{
    // showStep(2, 1) gives two areas: the one at (45, 228) from step 1 and the one at (250, 90)
    // from step 2. Before the first showStep m_currentStep is null and only the first area of step
    // 0 is returned.
    QVector<QRect> areas {m_steps.at(m_highlightStep).firstHighlight};
    if (m_currentStep && !m_currentStep->secondHighlight.isEmpty())
        areas << m_currentStep->secondHighlight;
    return areas;
}

QWidget *StudyGuidWidget::bubble() const
{
    return ui->guidwidget;
}

QPushButton *StudyGuidWidget::nextButton() const
{
    return ui->btnNext;
}

QLabel *StudyGuidWidget::messageLabel() const
{
    return ui->labMessage;
}

QPixmap StudyGuidWidget::roundedPixmap(const QPixmap &picture, int radius)
{
    return AnimationBanner::roundedPixmap(picture, radius);
}

void StudyGuidWidget::paintHighlight(QPainter &painter, const QRect &area)
{
    m_workRect = area;
    const QPixmap bright = roundedPixmap(m_capture.clean().copy(m_workRect));
    if (!bright.isNull())
        painter.drawPixmap(m_workRect, bright.scaled(m_workRect.size(), Qt::IgnoreAspectRatio));
}

void StudyGuidWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, m_capture.dimmed());
    if (!m_capture.clean().isNull()) {
        for (const QRect &area : highlights())
            paintHighlight(painter, area);
    }
    if (ui->guidwidget->isHidden())
        ui->guidwidget->show();
}

void StudyGuidWidget::on_btnNext_clicked()
{
    // The signal goes out before close(), which deletes the widget when Qt::WA_DeleteOnClose is
    // set. The index sent is the bounded one: showStep(7, 7) reports 3.
    emit signal_completeGuid(m_textStep);
    close();
}
