#include "whiteboard/BoardPaintCache.h"

#include "whiteboard/DrawLayer.h"

#include <QElapsedTimer>
#include <QPainter>

#include <cmath>

void BoardPaintCache::forgetPage(int page)
{
    for (int i = m_kept.size() - 1; i >= 0; --i) {
        if (m_kept.at(i).view.page == page)
            m_kept.removeAt(i);
    }
    if (m_view.page == page)
        invalidate();
}

void BoardPaintCache::clear()
{
    m_kept.clear();
    m_image = QImage();
    invalidate();
}

void BoardPaintCache::rebuild(
    const View &view, qreal pixelRatio, const QImage &background, const QList<DrawLayer *> &units, qint64 budgetNs)
{
    // The picture of the view, when one was kept.
    QImage found;
    for (int i = 0; i < m_kept.size(); ++i) {
        if (m_kept.at(i).view == view && m_kept.at(i).image.devicePixelRatio() == pixelRatio) {
            found = m_kept.takeAt(i).image;
            break;
        }
    }
    // The picture of the page being left is kept, unless it was outdated, unfinished or is the same
    // page at another size (then it cannot be shown again).
    if (m_valid && m_complete && m_view.page != view.page) {
        forgetPage(m_view.page);
        m_kept.append(Kept {m_view, m_image});
        if (m_kept.size() > kKeptPages)
            m_kept.removeFirst();
    }
    invalidate();
    if (!found.isNull()) {
        // A kept picture holds every unit its page had, and a change of the page since dropped it.
        m_image = found;
        m_view = view;
        m_origin = view.shownArea().topLeft();
        m_valid = true;
        m_painted = units.size();
        m_part = 0;
        m_complete = true;
        return;
    }
    forgetPage(view.page);

    m_view = view;
    m_origin = view.shownArea().topLeft();
    m_valid = true;
    m_painted = 0;
    m_part = 0;
    m_complete = false;
    // No part of the surface is shown: nothing to paint.
    if (view.shownArea().isEmpty()) {
        m_image = QImage();
        m_painted = units.size();
        m_complete = true;
        return;
    }
    m_image = QImage(view.shownArea().size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(pixelRatio);
    m_image.fill(Qt::transparent);
    const QPoint offset = view.offset - m_origin;
    if (!background.isNull()) {
        QPainter painter(&m_image);
        painter.drawImage(offset, background);
    }
    paintMore(units, budgetNs);
}

bool BoardPaintCache::paintMore(const QList<DrawLayer *> &units, qint64 budgetNs)
{
    if (!m_valid)
        return false;
    if (m_image.isNull() || m_painted > units.size()) {
        m_painted = units.size();
        m_part = 0;
    }
    QElapsedTimer timer;
    timer.start();
    const QPoint offset = m_view.offset - m_origin;
    while (m_painted < units.size()) {
        DrawLayer *unit = units.at(m_painted);
        if (m_part < unit->paintParts())
            unit->drawPart(&m_image, offset.x(), offset.y(), m_view.surface.width(), m_view.surface.height(), m_part);
        if (++m_part >= unit->paintParts()) {
            m_part = 0;
            ++m_painted;
        }
        if (timer.nsecsElapsed() >= budget(budgetNs))
            break;
    }
    m_complete = m_painted == units.size();
    return m_complete;
}

bool BoardPaintCache::unitsRemoved(int first, int count, const QRect &area)
{
    if (!m_valid)
        return false;
    const qreal ratio = m_image.devicePixelRatio();
    // None of them is in the picture yet: nothing to paint over.
    if (first > m_painted || (first == m_painted && m_part == 0)) {
        return true;
    }
    if (area.isNull() || ratio != std::floor(ratio) || first + count > m_painted) {
        invalidate();
        return false;
    }
    m_painted -= count;
    m_dirty |= area & m_view.shownArea();
    if (m_dirty.isEmpty())
        m_dirty = QRect();
    return true;
}

bool BoardPaintCache::repaintDirty(const QImage &background, const QList<DrawLayer *> &units, qint64 budgetNs)
{
    if (!m_valid || m_dirty.isNull())
        return m_valid;
    const QRect part = m_dirty & m_view.shownArea();
    m_dirty = QRect();
    if (part.isEmpty() || m_image.isNull())
        return true;
    // The units paint themselves with painters of their own, so the area is handed to them as an
    // image of its own over the same pixels: they cannot touch anything outside it, and a whole
    // pixel shift leaves each pixel inside as a full repaint would paint it.
    const qreal ratio = m_image.devicePixelRatio();
    const int scale = int(ratio);
    const QRect pixels((part.topLeft() - m_origin) * scale, part.size() * scale);
    uchar *first = m_image.bits() + pixels.y() * m_image.bytesPerLine() + pixels.x() * 4;
    QImage window(first, pixels.width(), pixels.height(), m_image.bytesPerLine(), m_image.format());
    window.setDevicePixelRatio(ratio);
    window.fill(Qt::transparent);
    const QPoint offset = m_view.offset - part.topLeft();
    if (!background.isNull()) {
        QPainter painter(&window);
        painter.drawImage(offset, background);
    }
    const int width = m_view.surface.width();
    const int height = m_view.surface.height();
    QElapsedTimer timer;
    timer.start();
    // Only what the picture holds: units appended since are painted by paintMore().
    const int held = qMin(m_painted, int(units.size()));
    for (int u = 0; u < held; ++u) {
        DrawLayer *unit = units.at(u);
        const QRect reach = unit->paintedArea(m_view.offset.x(), m_view.offset.y(), width, height);
        if (!reach.isNull() && !reach.intersects(part))
            continue;
        const int parts = unit->paintParts();
        for (int i = 0; i < parts; ++i) {
            const QRect partReach = unit->partArea(m_view.offset.x(), m_view.offset.y(), width, height, i);
            if (!partReach.isNull() && !partReach.intersects(part))
                continue;
            unit->drawPart(&window, offset.x(), offset.y(), width, height, i);
            // Too much reaches the area: the whole picture is painted again a slice at a time instead.
            if (timer.nsecsElapsed() >= budget(budgetNs)) {
                invalidate();
                return false;
            }
        }
    }
    // The unit painted in part before the removal gets its first parts again only where they reach the area.
    if (held < units.size() && m_part > 0) {
        DrawLayer *unit = units.at(held);
        for (int i = 0; i < m_part; ++i) {
            const QRect partReach = unit->partArea(m_view.offset.x(), m_view.offset.y(), width, height, i);
            if (partReach.isNull() || partReach.intersects(part))
                unit->drawPart(&window, offset.x(), offset.y(), width, height, i);
        }
    }
    return true;
}

QRect BoardPaintCache::unitsArea(const View &view, const QList<DrawLayer *> &units)
{
    QRect area;
    for (const DrawLayer *unit : units) {
        const QRect reach
            = unit->paintedArea(view.offset.x(), view.offset.y(), view.surface.width(), view.surface.height());
        if (reach.isNull())
            return QRect();
        area |= reach;
    }
    return area;
}

void BoardPaintCache::paintTo(QPainter &painter, const QRect &area) const
{
    // Outside the shown surface the picture is transparent: nothing to copy there.
    const QRect part = area & m_view.shownArea();
    if (part.isEmpty())
        return;
    const qreal ratio = m_image.devicePixelRatio();
    const QPoint source = part.topLeft() - m_origin;
    painter.drawImage(
        part, m_image, QRectF(source.x() * ratio, source.y() * ratio, part.width() * ratio, part.height() * ratio));
}
