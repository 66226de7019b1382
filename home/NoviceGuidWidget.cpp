#include "home/NoviceGuidWidget.h"

#include "core/SignalQueueMgr.h"

#include <QMouseEvent>
#include <QPainter>

NoviceGuidWidget::NoviceGuidWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NoviceGuidWidget"));
    setCursor(Qt::PointingHandCursor);
}

void NoviceGuidWidget::takeSnapshot()
{
    if (!m_target)
        return;
    m_snapshot = m_target->grab();
    QPainter painter(&m_snapshot);
    painter.fillRect(m_snapshot.rect(), QColor(0, 0, 0, 80));
    update();
}

void NoviceGuidWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_snapshot.isNull())
        painter.drawPixmap(rect(), m_snapshot);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter,
        m_mode == kCourseMode ? tr("Your lessons are listed here. Click to continue.")
                              : tr("Today's lessons and your tools are here. Click to continue."));
}

void NoviceGuidWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    hide();
    if (m_mode == kCourseMode)
        SignalQueueMgr::instance()->signalCourseGuidDown();
    else
        SignalQueueMgr::instance()->signalMinorGuidDown();
}
