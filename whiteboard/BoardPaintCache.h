// What a board paints under the unit being drawn: its background and the finished units of the
// current page on one transparent image, so a repaint does not grow with the number of strokes and a
// pen move copies back only the small area it changed.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class DrawLayer;
class QPainter;

class BoardPaintCache
{
public:
    // What the picture shows; a change of any of it calls for a rebuild.
    struct View
    {
        int page = -1;
        QPoint offset; // the drawing surface's top-left corner in the board
        QSize boardSize;
        QSize surface; // the drawing surface's size in pixels
        qint64 backgroundKey = 0;
        bool operator==(const View &other) const
        {
            return page == other.page && offset == other.offset && boardSize == other.boardSize
                && surface == other.surface && backgroundKey == other.backgroundKey;
        }
    };

    bool isCurrent(const View &view) const { return m_valid && m_view == view; }
    void invalidate() { m_valid = false; }
    // Paints background (may be null) at the view's offset, then the units, in order.
    void rebuild(const View &view, qreal pixelRatio, const QImage &background, const QList<DrawLayer *> &units);
    // Paints a unit added on top of the current picture.
    void paintUnit(DrawLayer *unit);
    // Copies the area of the board from the picture.
    void paintTo(QPainter &painter, const QRect &area) const;

private:
    QImage m_image;
    View m_view;
    bool m_valid = false;
};
