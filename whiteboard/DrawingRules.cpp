/*
 * Turns pen kinds, pointer positions and text boxes into units and repaint areas. The functions
 * keep no state: the surface's offset and size come in with each call, and the units made here are
 * handed to the caller, who owns them.
 */
#include "whiteboard/DrawingRules.h"

#include "whiteboard/DrawArrowLineUnit.h"
#include "whiteboard/DrawCircleUnit.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawEllipseUnit.h"
#include "whiteboard/DrawLineUnit.h"
#include "whiteboard/DrawRectUnit.h"
#include "whiteboard/DrawSquareUnit.h"
#include "whiteboard/TextInputBox.h"
#include "whiteboard/TextUnit.h"

#include <QtDebug>

#include <algorithm>
#include <cstdlib>

DrawUnit *DrawingRules::createUnit(int type, int penWidth, const QColor &color, const QString &ownerId)
{
    switch (type) {
    case DRAW_CURVE:
        return new DrawCurveUnit(penWidth, color, ownerId, false);
    case DRAW_LINE:
        return new DrawLineUnit(penWidth, color, ownerId);
    case DRAW_RECT:
        return new DrawRectUnit(penWidth, color, ownerId, false);
    case DRAW_SQUARE:
        return new DrawSquareUnit(penWidth, color, ownerId);
    case DRAW_ELLIPSE:
        return new DrawEllipseUnit(penWidth, color, ownerId);
    case DRAW_CIRCLE:
        return new DrawCircleUnit(penWidth, color, ownerId);
    case DRAW_ARROW:
        return new DrawArrowLineUnit(penWidth, color, ownerId);
    // The result reports DRAW_RECT as its type(), so only isFill() tells it from a plain
    // rectangle.
    case DRAW_FILLED_RECT:
        return new DrawRectUnit(penWidth, color, ownerId, true);
    default:
        return nullptr;
    }
}

bool DrawingRules::clampToRect(QPoint &point, int x0, int y0, int x1, int y1)
{
    const bool inside = point.x() >= x0 && point.x() <= x1 && point.y() >= y0 && point.y() <= y1;
    // std::clamp needs its lower bound not above the upper one; for an inverted range, std::max
    // makes both equal, and the point lands on x0 or y0.
    point.setX(std::clamp(point.x(), x0, std::max(x0, x1)));
    point.setY(std::clamp(point.y(), y0, std::max(y0, y1)));
    return inside;
}

QRect DrawingRules::strokeUpdateRect(
    const DrawUnit *unit, const QPoint &from, const QPoint &to, const QPoint &offset, const QSize &surface)
{
    // Room for the pen, its anti-aliasing and an arrow head.
    constexpr int kMargin = 16;
    QRect area = QRect(from, to).normalized();
    // A curve only gains the segment between the two points, so their box is enough for it.
    if (unit && unit->type() != DRAW_CURVE && !unit->points().isEmpty()) {
        // A shape is drawn again from its start: the old and the new outline, a square or circle
        // by the larger side in both directions.
        const QPoint start = DrawLayer::toAbsolutePoint(unit->points().first(), surface.width(), surface.height());
        const int side = std::max({std::abs(from.x() - start.x()), std::abs(from.y() - start.y()),
            std::abs(to.x() - start.x()), std::abs(to.y() - start.y())});
        // With start (100, 100) and a move from (120, 110) to (150, 130), the side is 50 and the
        // area runs from 50 to 150 on both axes. The extra 1 keeps the far edge in, as a QRect of
        // width 100 would end at 149.
        area = QRect(start.x() - side, start.y() - side, 2 * side + 1, 2 * side + 1);
    }
    return area.translated(offset).adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

TextUnit *DrawingRules::textUnitFromBox(const TextInputBox *box, const QColor &color, const QString &ownerId,
    int pixelSize, const QPoint &offset, const QSize &surface)
{
    if (!box)
        return nullptr;
    auto *unit = new TextUnit(color, ownerId, box->fontFamily());
    unit->setRelativeFontSize(pixelSize, surface.height());
    unit->setText(box->plainText());
    unit->setFontWeight(box->fontWeight());
    unit->setFontStyle(int(box->fontStyle()));
    const QRect r = box->editRect();
    qInfo().noquote() << QStringLiteral("EditRect:([x]%1, [y]%2, [w]%3, [h]%4)")
                             .arg(r.left())
                             .arg(r.top())
                             .arg(r.width())
                             .arg(r.height());
    // The box lies in board coordinates; taking the offset off both corners gives surface
    // coordinates, which the relative form is worked out from.
    unit->setRelativeRect(QRect(r.topLeft() - offset, r.bottomRight() - offset), surface.width(), surface.height());
    return unit;
}
