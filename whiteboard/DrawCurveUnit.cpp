/*
 * Collects a freehand stroke as relative points and paints it in numbered parts, so a long stroke
 * can be drawn piece by piece. Parts 0 to segmentParts() - 1 are runs of line segments, and a
 * filled curve has one more part after them. The bounding boxes follow the same numbering and are
 * cached without offset; the area methods translate them to the caller's position.
 */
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

int DrawCurveUnit::segmentParts() const
{
    // Rounds up the segment count, which is one less than the points. Were kSegmentsPerPart 100,
    // 101 points would give one part and 102 would give two.
    return (int(m_points.size()) - 1 + kSegmentsPerPart - 1) / kSegmentsPerPart;
}

const QVector<QRect> &DrawCurveUnit::partBoxes(int width, int height) const
{
    const QSize size(width, height);
    // The boxes are reused while canvas size and point count match. addPoint() changes the count,
    // but code that alters a point in place must also reset this key.
    if (m_boxesSize == size && m_boxesPoints == m_points.size())
        return m_boxes;
    m_boxes.clear();
    const int segments = segmentParts();
    m_boxes.reserve(segments + 1);
    // Half the pen and antialiasing on each side, as for any drawn unit.
    const int margin = m_penWidth / 2 + 16;
    QRect all;
    for (int part = 0; part < segments; ++part) {
        const int from = part * kSegmentsPerPart;
        // A run of n segments needs n + 1 points, so neighbouring parts share their boundary
        // point.
        const int to = qMin(from + kSegmentsPerPart + 1, int(m_points.size()));
        QPoint low = absolutePoint(from, 0, 0, width, height);
        QPoint high = low;
        for (int i = from + 1; i < to; ++i) {
            const QPoint point = absolutePoint(i, 0, 0, width, height);
            low = QPoint(qMin(low.x(), point.x()), qMin(low.y(), point.y()));
            high = QPoint(qMax(high.x(), point.x()), qMax(high.y(), point.y()));
        }
        const QRect box = QRect(low, high).adjusted(-margin, -margin, margin, margin);
        m_boxes.append(box);
        all |= box;
    }
    // The union of all parts goes last, after the per-part boxes; paintedArea() and partArea()
    // rely on that position.
    m_boxes.append(all);
    m_boxesSize = size;
    m_boxesPoints = int(m_points.size());
    return m_boxes;
}

QRect DrawCurveUnit::paintedArea(int offsetX, int offsetY, int width, int height) const
{
    if (!isValid())
        return DrawUnit::paintedArea(offsetX, offsetY, width, height);
    return partBoxes(width, height).last().translated(offsetX, offsetY);
}

QRect DrawCurveUnit::partArea(int offsetX, int offsetY, int width, int height, int part) const
{
    if (!isValid())
        return DrawUnit::paintedArea(offsetX, offsetY, width, height);
    const QVector<QRect> &boxes = partBoxes(width, height);
    // The fill reaches the whole outline.
    const QRect box = part >= 0 && part < boxes.size() - 1 ? boxes.at(part) : boxes.last();
    return box.translated(offsetX, offsetY);
}

int DrawCurveUnit::paintParts() const
{
    // A single point has no segment to show.
    if (!isValid())
        return 0;
    return segmentParts() + (isFill() ? 1 : 0);
}

void DrawCurveUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    const int parts = paintParts();
    // Ascending order matters: the fill has the highest number and must cover the lines inside the
    // outline.
    for (int part = 0; part < parts; ++part)
        drawPart(target, offsetX, offsetY, width, height, part);
}

void DrawCurveUnit::drawPart(QPaintDevice *target, int offsetX, int offsetY, int width, int height, int part)
{
    if (!isValid() || part < 0)
        return;
    // Each part opens its own painter, so no other painter may be active on the target during the
    // call.
    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int segments = segmentParts();
    if (part < segments) {
        painter.setPen(pen());
        // Starts from the previous part's last point so that no gap appears. With 100 segments per
        // part, part 1 draws from point 100 to point 200.
        const int first = part * kSegmentsPerPart + 1;
        const int last = qMin(first + kSegmentsPerPart, int(m_points.size()));
        QPoint previous = absolutePoint(first - 1, offsetX, offsetY, width, height);
        for (int i = first; i < last; ++i) {
            const QPoint current = absolutePoint(i, offsetX, offsetY, width, height);
            painter.drawLine(previous, current);
            previous = current;
        }
        return;
    }
    if (part > segments || !isFill())
        return;
    // The fill goes over the lines, through every point after the first.
    QPolygon polygon;
    polygon.reserve(m_points.size() - 1);
    for (int i = 1; i < m_points.size(); ++i)
        polygon.append(absolutePoint(i, offsetX, offsetY, width, height));
    // Without a pen the polygon adds no outline of its own; drawPolygon() joins the last point to
    // the first by itself.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter.drawPolygon(polygon);
}
