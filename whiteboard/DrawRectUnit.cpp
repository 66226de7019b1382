#include "whiteboard/DrawRectUnit.h"

#include <QPainter>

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
    if (!isValid()) {
        logInvalid("DrawRectUnit points are not valid, point count:");
        return;
    }
    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen());
    if (isFill())
        painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // Not normalised: the corners are drawn as they were dragged.
    painter.drawRect(
        QRect(absolutePoint(0, offsetX, offsetY, width, height), absolutePoint(1, offsetX, offsetY, width, height)));
}
