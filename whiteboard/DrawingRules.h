// The drawing-input rules every board shares: the unit of a pen kind, keeping a point on the drawing
// surface, the area a pen move repaints and the text unit of a committed text box. A surface is given
// by its top-left corner in the board and its size in pixels (a page image, a paint area).
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class DrawUnit;
class TextInputBox;
class TextUnit;

class DrawingRules
{
public:
    // The unit of a pen kind (1 to 8), or null.
    static DrawUnit *createUnit(int type, int penWidth, const QColor &color, const QString &ownerId);
    // Moves point into the rectangle (bounds included); whether it was inside before.
    static bool clampToRect(QPoint &point, int x0, int y0, int x1, int y1);
    // The board area a move of the unit being drawn from one surface point to another changes.
    static QRect strokeUpdateRect(
        const DrawUnit *unit, const QPoint &from, const QPoint &to, const QPoint &offset, const QSize &surface);
    // The text unit of a box on the board: its rectangle relative to the surface, its font size
    // relative to the surface height; null without a box.
    static TextUnit *textUnitFromBox(const TextInputBox *box, const QColor &color, const QString &ownerId,
        int pixelSize, const QPoint &offset, const QSize &surface);
};
