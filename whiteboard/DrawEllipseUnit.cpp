#include "whiteboard/DrawEllipseUnit.h"

#include <QPainter>

DrawEllipseUnit::DrawEllipseUnit(int penWidth, const QColor &color, const QString &ownerId)
    : DrawUnit(penWidth, color, ownerId)
{ }

void DrawEllipseUnit::addPoint(int x, int y, int width, int height)
{
    setEndPoint(toRelativePoint(QPoint(x, y), width, height));
}

void DrawEllipseUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    if (!isValid()) {
        logInvalid("DrawEllipseUnit points are not valid, point count:");
        return;
    }
    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen());
    painter.drawEllipse(
        QRectF(absolutePoint(0, offsetX, offsetY, width, height), absolutePoint(1, offsetX, offsetY, width, height)));
}
