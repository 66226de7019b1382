#include "whiteboard/DrawLineUnit.h"

#include <QPainter>

DrawLineUnit::DrawLineUnit(int penWidth, const QColor &color, const QString &ownerId)
    : DrawUnit(penWidth, color, ownerId)
{ }

void DrawLineUnit::addPoint(int x, int y, int width, int height)
{
    setEndPoint(toRelativePoint(QPoint(x, y), width, height));
}

void DrawLineUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    if (!isValid()) {
        logInvalid("DrawLineUnit points are not valid, point count:");
        return;
    }
    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen());
    painter.drawLine(
        absolutePoint(0, offsetX, offsetY, width, height), absolutePoint(1, offsetX, offsetY, width, height));
}
