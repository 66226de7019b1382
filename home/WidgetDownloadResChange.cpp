#include "home/WidgetDownloadResChange.h"

#include <QPainter>

namespace {
constexpr int kStepCount = 14;
}

WidgetDownloadResChange::WidgetDownloadResChange(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetDownloadResChange"));
}

void WidgetDownloadResChange::advance()
{
    m_step = (m_step < 12 ? m_step : 0) + 2;
    m_stopped = false;
    update();
}

void WidgetDownloadResChange::setStopped(bool stopped)
{
    m_stopped = stopped;
    update();
}

void WidgetDownloadResChange::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (m_stopped)
        return;
    // The filled share grows with the step, in the style's highlight colour.
    QPainter painter(this);
    const int width = rect().width() * m_step / kStepCount;
    painter.fillRect(QRect(0, 0, width, rect().height()), palette().highlight());
}
