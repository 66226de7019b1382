// The drawables of the whiteboard: strokes, shapes and text, stored in board-independent
// relative coordinates so boards of different pixel sizes show the same drawing.
#pragma once

#include "whiteboard/BoardManifest.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

class QPaintDevice;

// The drawing tools; the boards create units from them.
enum DRAW_TYPE : int
{
    DRAW_NONE = 0,
    DRAW_CURVE = 1,
    DRAW_LINE = 2,
    DRAW_RECT = 3,
    DRAW_SQUARE = 4,
    DRAW_ELLIPSE = 5,
    DRAW_CIRCLE = 6,
    DRAW_ARROW = 7,
    DRAW_FILLED_RECT = 8,
};

class DrawLayer
{
public:
    DrawLayer(const QColor &color, const QString &ownerId);
    virtual ~DrawLayer();
    DrawLayer(const DrawLayer &) = delete;
    DrawLayer &operator=(const DrawLayer &) = delete;

    // Paints on a widget or an image; (offsetX, offsetY) is where the page image's top-left
    // corner lies on the target, width and height the page image's size.
    virtual void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) = 0;
    // The area draw() may touch, in the target's coordinates; a null rectangle when it cannot tell,
    // so the caller takes the whole target.
    virtual QRect paintedArea(int offsetX, int offsetY, int width, int height) const;
    // A unit that takes long to paint is painted in parts, so a board can paint a little at a time: the
    // number of parts, and one part's painting. Painting every part in order paints what draw() does.
    virtual int paintParts() const { return 1; }
    virtual void drawPart(QPaintDevice *target, int offsetX, int offsetY, int width, int height, int part);
    // The area one part may touch, as paintedArea() for the whole unit.
    virtual QRect partArea(int offsetX, int offsetY, int width, int height, int part) const
    {
        Q_UNUSED(part)
        return paintedArea(offsetX, offsetY, width, height);
    }

    // Pixels -> 1/10000 of the board; a point beyond the board stays in pixels.
    static QPoint toRelativePoint(const QPoint &point, int width, int height);
    // 1/10000 of the board -> pixels; a point beyond 10000 is taken as pixels already.
    static QPoint toAbsolutePoint(const QPoint &point, int width, int height);

    QColor color() const { return m_color; }
    QString ownerId() const { return m_ownerId; }
    // The same id held by other units, so a board's units share one copy per member.
    void shareOwnerId(const QString &sameId) { m_ownerId = sameId; }
    QRect rect() const { return m_rect; }
    void setRect(const QRect &rect) { m_rect = rect; }
    void setRelativeRect(const QRect &absolute, int width, int height);
    // The points the members' boards count for the unit when it was sent in a form that differs from the unit
    // (a shape sent as its outline); -1 when they count the unit itself.
    int sentPoints() const { return m_sentPoints; }
    void setSentPoints(int points) { m_sentPoints = points; }
    // The serial the board's unit list filed the unit under (BoardUnits); 0 before it was filed.
    quint64 boardSerial() const { return m_boardSerial; }
    void setBoardSerial(quint64 serial) { m_boardSerial = serial; }
    // The unit's id among its author's units, the same on every board of the class; unset for a unit from a
    // member that does not name its units. Kept packed in one word: a board holds hundreds of thousands.
    UnitId unitId() const
    {
        return UnitId {m_unitId >> kPartBits, int(m_unitId & ((quint64(1) << kPartBits) - 1)) - 1};
    }
    void setUnitId(const UnitId &id) { m_unitId = id.isSet() ? (id.serial << kPartBits) | quint64(id.part + 1) : 0; }

protected:
    QRect m_rect;
    QColor m_color;
    QString m_ownerId;
    int m_sentPoints = -1;
    quint64 m_boardSerial = 0;
    static constexpr int kPartBits = 11;
    quint64 m_unitId = 0;
};
