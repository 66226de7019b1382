#include "whiteboard/BoardPaintCache.h"

#include "whiteboard/DrawLayer.h"

#include <QPainter>

void BoardPaintCache::rebuild(
    const View &view, qreal pixelRatio, const QImage &background, const QList<DrawLayer *> &units)
{
    m_image = QImage(view.boardSize * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(pixelRatio);
    m_image.fill(Qt::transparent);
    if (!background.isNull()) {
        QPainter painter(&m_image);
        painter.drawImage(view.offset, background);
    }
    for (DrawLayer *unit : units)
        unit->draw(&m_image, view.offset.x(), view.offset.y(), view.surface.width(), view.surface.height());
    m_view = view;
    m_valid = true;
}

void BoardPaintCache::paintUnit(DrawLayer *unit)
{
    if (m_valid && unit)
        unit->draw(&m_image, m_view.offset.x(), m_view.offset.y(), m_view.surface.width(), m_view.surface.height());
}

void BoardPaintCache::paintTo(QPainter &painter, const QRect &area) const
{
    const qreal ratio = m_image.devicePixelRatio();
    painter.drawImage(
        area, m_image, QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
}
