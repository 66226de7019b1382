/*
 * Keeps a bar height and a stopped flag and paints the box from these two alone. The setters only
 * change them and schedule a repaint.
 */
#include "home/WidgetDownloadResChange.h"

#include <QPainter>

namespace {
constexpr int kStepPx = 2;
constexpr int kMaxHeightPx = 12;
// As tall as the tallest bar, so erasing this area removes a bar of any height.
const QRect kBarArea(2, 5, 10, kMaxHeightPx);
} // namespace

WidgetDownloadResChange::WidgetDownloadResChange(QWidget *parent)
    : QWidget(parent)
{ }

void WidgetDownloadResChange::advance()
{
    m_stopped = false;
    // From 10 the bar grows to 12; 12 is no longer below the limit, so the next step gives 2.
    m_barHeight = m_barHeight < kMaxHeightPx ? m_barHeight + kStepPx : kStepPx;
    update();
}

void WidgetDownloadResChange::setStopped(bool stopped)
{
    // The height is kept: a bar stopped at 6 comes back at 8 on the next advance.
    m_stopped = stopped;
    update();
}

void WidgetDownloadResChange::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (m_barHeight <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_stopped) {
        painter.eraseRect(kBarArea);
        return;
    }
    // The bar is drawn, not styled: its height is the state.
    painter.setBrush(QBrush(QColor(89, 142, 239)));
    painter.drawRect(QRect(kBarArea.x(), kBarArea.y(), kBarArea.width(), m_barHeight));
}
