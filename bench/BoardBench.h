// What the board benchmarks share: a hand-drawn stroke to fill a page with, and a watch on the GUI thread's
// longest wait.
#pragma once

#include "whiteboard/DrawCurveUnit.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRandomGenerator>
#include <QSize>
#include <QString>
#include <QTimer>

namespace bench {

// A hand's stroke of the given points: a walk of small steps from a random start, so it lies where a hand drew it.
inline DrawCurveUnit *handStroke(QRandomGenerator &random, const QSize &page, const QString &owner, int points)
{
    auto *unit = new DrawCurveUnit(4, QColor::fromHsv(random.bounded(360), 220, 220), owner, false);
    QPoint p(random.bounded(page.width()), random.bounded(page.height()));
    unit->begin(p.x(), p.y(), page.width(), page.height());
    for (int i = 1; i < points; ++i) {
        p += QPoint(random.bounded(-6, 7), random.bounded(-6, 7));
        p = QPoint(qBound(0, p.x(), page.width()), qBound(0, p.y(), page.height()));
        unit->addPoint(p.x(), p.y(), page.width(), page.height());
    }
    unit->points().squeeze();
    return unit;
}

// The GUI thread's longest wait between the ticks of a 1 ms timer while the event loop runs.
class StallWatch
{
public:
    StallWatch()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longestNs = qMax(m_longestNs, m_sinceTick.nsecsElapsed() - 1000000);
            m_sinceTick.restart();
        });
        m_sinceTick.start();
        m_tick.start();
    }
    qint64 longestNs() const { return m_longestNs; }

private:
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_longestNs = 0;
};

} // namespace bench
