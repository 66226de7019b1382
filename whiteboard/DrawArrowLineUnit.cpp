#include "whiteboard/DrawArrowLineUnit.h"

#include <QPainter>

#include <cmath>

DrawArrowLineUnit::DrawArrowLineUnit(int penWidth, const QColor &color, const QString &ownerId)
    : DrawUnit(penWidth, color, ownerId)
{ }

void DrawArrowLineUnit::addPoint(int x, int y, int width, int height)
{
    setEndPoint(toRelativePoint(QPoint(x, y), width, height));
}

void DrawArrowLineUnit::draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height)
{
    if (!isValid()) {
        logInvalid("DrawLineUnit points are not valid, point count:");
        return;
    }
    const QPoint start = absolutePoint(0, offsetX, offsetY, width, height);
    const QPoint tip = absolutePoint(1, offsetX, offsetY, width, height);
    // The head points back along the shaft, 0.5 rad either side of it.
    const double angle = std::atan2(double(tip.y() - start.y()), double(tip.x() - start.x())) + 3.1415926535;
    const double headLength = 12;
    const QPoint left(
        int(tip.x() + headLength * std::cos(angle - 0.5)), int(tip.y() + headLength * std::sin(angle - 0.5)));
    const QPoint right(
        int(tip.x() + headLength * std::cos(angle + 0.5)), int(tip.y() + headLength * std::sin(angle + 0.5)));

    QPainter painter(target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen());
    painter.drawLine(start, tip);
    painter.drawLine(tip, left);
    painter.drawLine(tip, right);
}
