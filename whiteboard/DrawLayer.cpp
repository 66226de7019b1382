/*
 * Holds what all drawables share: the conversion between pixels and ten-thousandths of the board,
 * and the defaults for units that paint in one go.
 */
#include "whiteboard/DrawLayer.h"

DrawLayer::DrawLayer(const QColor &color, const QString &ownerId)
    : m_color(color)
    , m_ownerId(ownerId)
{ }

DrawLayer::~DrawLayer() = default;

QRect DrawLayer::paintedArea(int, int, int, int) const
{
    return QRect();
}

void DrawLayer::drawPart(QPaintDevice *target, int offsetX, int offsetY, int width, int height, int part)
{
    // With a single part by default, part 0 is the whole drawing and other indexes paint nothing.
    if (part == 0)
        draw(target, offsetX, offsetY, width, height);
}

// A zero size cannot be divided by, so the point is left as it is.
QPoint DrawLayer::toRelativePoint(const QPoint &point, int width, int height)
{
    if (width == 0 || height == 0 || point.x() > width || point.y() > height)
        return point;
    // Both conversions cut off the fraction, so a round trip can lose a pixel: x 1 of width 3 is
    // stored as 3333 and comes back as int(0.9999), 0.
    return QPoint(int(double(point.x()) / width * 10000), int(double(point.y()) / height * 10000));
}

QPoint DrawLayer::toAbsolutePoint(const QPoint &point, int width, int height)
{
    if (width == 0 || height == 0 || point.x() > 10000 || point.y() > 10000)
        return point;
    return QPoint(int(double(point.x()) / 10000 * width), int(double(point.y()) / 10000 * height));
}

void DrawLayer::setRelativeRect(const QRect &absolute, int width, int height)
{
    m_rect = QRect(
        toRelativePoint(absolute.topLeft(), width, height), toRelativePoint(absolute.bottomRight(), width, height));
}
