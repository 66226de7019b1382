#include "whiteboard/DrawCurveUnit.h"

#include <QPainter>
#include <QPolygon>

DrawCurveUnit::DrawCurveUnit(int penWidth, const QColor &color, const QString &ownerId, bool fill)
    : DrawUnit(penWidth, color, ownerId)
    , m_fill(fill)
{ }

void DrawCurveUnit::addPoint(int x, int y, int width, int height)
{
    m_points.append(toRelativePoint(QPoint(x, y), width, height));
}

bool DrawCurveUnit::isValid() const
{
    return m_points.size() >= 2;
}

void DrawCurveUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    // A single point has no segment to show.
    if (!isValid())
        return;
    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen());
    QPolygon polygon;
    polygon.reserve(m_points.size());
    QPoint previous = absolutePoint(0, offsetX, offsetY, width, height);
    for (int i = 1; i < m_points.size(); ++i) {
        const QPoint current = absolutePoint(i, offsetX, offsetY, width, height);
        painter.drawLine(previous, current);
        polygon.append(current);
        previous = current;
    }
    if (isFill()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
        painter.drawPolygon(polygon);
    }
}
