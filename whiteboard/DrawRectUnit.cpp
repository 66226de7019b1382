/*
 * Captures two corners and paints the rectangle between them, either as an outline or covering
 * what lies beneath it.
 */
#include "whiteboard/DrawRectUnit.h"

DrawRectUnit::DrawRectUnit(int penWidth, const QColor &color, const QString &ownerId, bool fill)
    : DrawUnit(penWidth, color, ownerId)
    , m_fill(fill)
{ }

void DrawRectUnit::addPoint(int x, int y, int width, int height)
{
    setEndPoint(toRelativePoint(QPoint(x, y), width, height));
}

void DrawRectUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    paintTwoPoints(target, offsetX, offsetY, width, height, "DrawRectUnit points are not valid, point count:",
        [this](QPainter &painter, const QPoint &start, const QPoint &end) {
            // A new painter has no brush, so an unfilled rectangle shows the page through; the
            // outline keeps the unit's colour in both cases.
            if (isFill())
                painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
            // Not normalised: the corners are drawn as they were dragged.
            painter.drawRect(QRect(start, end));
        });
}
