/*
 * Lays a guide over a page: a dimmed picture of the page, the current step's area cut out of a
 * clear one, and a speech panel with the step's text. The owner gives the target and the area,
 * then has the background captured; painting works from those stored pictures, not from the live
 * page. The next button moves m_currentStep and m_index on in home mode, while the course mode has
 * a single step. Mouse clicks are swallowed, except those on buttons registered as click-through.
 */
#include "home/NoviceGuidWidget.h"

#include "ui_NoviceGuidWidget.h"

#include "home/AnimationBanner.h"
#include "home/GuideSnapshot.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kDimAlpha = 80;

QString homeMessage(const char *text)
{
    return QStringLiteral("    ") + QString::fromUtf8(text);
}

} // namespace

NoviceGuidWidget::NoviceGuidWidget(QWidget *parent, int mode)
    : QWidget(parent)
    , ui(std::make_unique<Ui::NoviceGuidWidget>())
    , m_mode(mode)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    ui->guidwidget->hide();

    const QString next = QStringLiteral("下一步");
    // Each step holds the button text, the message, the panel's position and the highlighted area.
    // m_currentStep points into this list, so changing the list later could leave that pointer
    // dangling.
    m_steps = {
        {QStringLiteral("开 始"),
            homeMessage("欢迎来到Pelto少儿英语学习平台！ 我是您的小导游乐乐。现在跟着我进行新手指引操作吧！"),
            QPoint(253, 180), QRect()},
        {next,
            homeMessage("当有待上课程时，此处是您最近的一节课的信息，可直接点击<font "
                        "color='#FF6A03'>预习</font>和<font color='#FF6A03'>上课</font>。"),
            QPoint(8, 440), QRect(104, 99, 336, 446)},
        {next, homeMessage("点击课表按钮，可直接进入课表页。"), QPoint(338, 440), QRect(884, 529, 142, 117)},
        {next, homeMessage("平台新增主修拓展了，点击对应内容可直接进入学习！"), QPoint(373, 441),
            QRect(432, 101, 486, 433)},
        {next, homeMessage("刷新、帮助和设置搬家到这边了哦！"), QPoint(461, 11), QRect(840, 14, 178, 58)},
        {QStringLiteral("完 成"), homeMessage("设备检测可以从这边进入了哦！"), QPoint(461, 11), QRect(779, 12, 70, 63)},
    };
    m_courseStep = {QStringLiteral("完 成"), QStringLiteral("\t点击回主页按钮，可以返回主界面哦！"), QPoint(476, 343),
        QRect(972, 290, 51, 156)}; // around the course page's way home

    if (m_mode == kHomeMode) {
        // The form already holds the first step's texts.
        m_currentStep = &m_steps.first();
        // m_index is the position of the step the next click shows, so it is 1 while the welcome
        // step is up.
        m_index = 1;
    } else {
        m_index = 0;
        m_currentStep = &m_courseStep;
        showStep(m_courseStep);
    }
}

NoviceGuidWidget::~NoviceGuidWidget() = default;

void NoviceGuidWidget::setTarget(QWidget *target)
{
    m_snapshot.setTarget(target);
    m_snapshot.setOverlay(this);
}

void NoviceGuidWidget::setGuideRect(const QRect &rect)
{
    m_snapshot.setRect(rect);
    // The overlay's fixed size is also the boundary that highlightRect() keeps its areas within.
    setFixedSize(rect.width(), rect.height());
}

void NoviceGuidWidget::startGuide(int mode)
{
    m_mode = mode;
    m_index = 0;
    m_currentStep = mode == kHomeMode ? &m_steps.first() : &m_courseStep;
    showStep(*m_currentStep);
}

void NoviceGuidWidget::showStep(const Step &step)
{
    ui->btnNext->setText(step.buttonText);
    ui->labMessage->setText(step.message);
    ui->guidwidget->move(step.panelPos);
}

QRect NoviceGuidWidget::highlightRect() const
{
    // The welcome step and steps with an empty area highlight nothing.
    if (m_index == 1 || m_currentStep->highlight.isEmpty())
        return QRect();
    // The steps' areas are drawn for a window of 1024 pixels; the page area is narrower by the window's
    // border, and an area past its edge would lose its rounded corners there. Moved (and, if need be,
    // cut) to lie inside the overlay, it keeps its size and the spot it points at.
    const QRect bounds = rect();
    QRect area = m_currentStep->highlight;
    // The size is cut before the area is moved, so the upper limit given to qBound() cannot fall
    // below the lower one.
    area.setWidth(qMin(area.width(), bounds.width()));
    area.setHeight(qMin(area.height(), bounds.height()));
    // right() is the last pixel inside, hence the + 1. In an overlay 1000 wide and 640 high, the
    // area at (884, 529) of 142 by 117 moves to left 999 - 142 + 1 = 858 and top 639 - 117 + 1 =
    // 523.
    area.moveLeft(qBound(bounds.left(), area.left(), bounds.right() - area.width() + 1));
    area.moveTop(qBound(bounds.top(), area.top(), bounds.bottom() - area.height() + 1));
    return area;
}

void NoviceGuidWidget::setClickThrough(const QList<QAbstractButton *> &buttons)
{
    // The new list replaces the former one. The buttons belong to others, so guarded pointers are
    // kept, and a deleted button is skipped later.
    m_clickThrough.clear();
    for (QAbstractButton *button : buttons)
        m_clickThrough.append(button);
}

QAbstractButton *NoviceGuidWidget::clickThroughAt(const QPoint &pos) const
{
    // The speech panel is the guide's own: what lies under it stays covered.
    if (childAt(pos))
        return nullptr;
    for (const QPointer<QAbstractButton> &button : m_clickThrough) {
        if (!button || !button->isVisible() || !button->isEnabled())
            continue;
        // The button is not assumed to be a child of the overlay, so its corner goes through
        // global coordinates into the overlay's own.
        const QRect area(mapFromGlobal(button->mapToGlobal(QPoint(0, 0))), button->size());
        if (area.contains(pos))
            return button;
    }
    return nullptr;
}

void NoviceGuidWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressedThrough = event->button() == Qt::LeftButton ? clickThroughAt(event->pos()) : nullptr;
    // Accepting the event keeps it from passing on to the parent widget.
    event->accept();
}

void NoviceGuidWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QPointer<QAbstractButton> pressed = m_pressedThrough;
    m_pressedThrough = nullptr;
    event->accept();
    // As with an ordinary button, press and release must hit the same one. The second lookup also
    // drops a button that was hidden, disabled or deleted in between.
    if (pressed && event->button() == Qt::LeftButton && clickThroughAt(event->pos()) == pressed)
        pressed->click();
}

void NoviceGuidWidget::captureBackground()
{
    m_snapshot.capture(kDimAlpha);
    // The pictures are used in paintEvent(), so a new capture shows after this repaint.
    update();
}

void NoviceGuidWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, m_snapshot.dimmed());
    if (m_index != 1) {
        m_highlight = highlightRect();
        if (!m_highlight.isEmpty() && !m_snapshot.clean().isNull()) {
            // The clear picture is cut at the highlighted area and laid over the dimmed one at the
            // same place, so that part of the page looks lit. scaled() fits the piece to the
            // area's size.
            const QPixmap area = AnimationBanner::roundedPixmap(m_snapshot.clean().copy(m_highlight));
            if (!area.isNull())
                painter.drawPixmap(m_highlight.topLeft(), area.scaled(m_highlight.size()));
        }
    }
    // The constructor hides the panel; showing it from the first paint keeps it from appearing
    // before the background.
    if (ui->guidwidget->isHidden())
        ui->guidwidget->show();
}

void NoviceGuidWidget::on_btnNext_clicked()
{
    if (m_mode != kHomeMode) {
        emit signal_courseGuidDown();
        close();
        return;
    }
    if (m_index <= kHomeStepCount - 1) {
        // The step is read before the index moves on: from 1 this shows the second step and leaves
        // 2. kHomeStepCount must not exceed the length of m_steps, or at() would be called out of
        // range.
        m_currentStep = &m_steps.at(m_index);
        showStep(*m_currentStep);
        ++m_index;
        update();
        return;
    }
    // The signal goes out before close(), so its listeners run while the guide is still open.
    emit signal_minorGuidDown();
    close();
}
