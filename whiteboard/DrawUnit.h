// Base of strokes and shapes: a pen width and the captured relative points.
#pragma once

#include "whiteboard/DrawLayer.h"

#include <QPainter>
#include <QPen>
#include <QVector>

class DrawUnit : public DrawLayer
{
public:
    DrawUnit(int penWidth, const QColor &color, const QString &ownerId);
    ~DrawUnit() override;

    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override = 0;
    // The points' box, grown by the pen and an arrow's head.
    QRect paintedArea(int offsetX, int offsetY, int width, int height) const override;
    // The press: clears the points and stores the first one.
    virtual void begin(int x, int y, int width, int height);
    // The release: the last point of the gesture.
    virtual void end(int x, int y, int width, int height);
    virtual void addPoint(int x, int y, int width, int height) = 0;
    virtual int type() const = 0;
    virtual bool isValid() const;
    virtual bool isFill() const;

    int penWidth() const { return m_penWidth; }
    const QVector<QPoint> &points() const { return m_points; }
    QVector<QPoint> &points() { return m_points; }
    // Units rebuilt from messages get their relative points as they are.
    void appendPoint(const QPoint &point) { m_points.append(point); }

protected:
    QPen pen() const;
    // Keeps the start point and the latest end point.
    void setEndPoint(const QPoint &relative);
    // The square and circle capture: the side follows the larger drag distance, limited by the
    // room to the board edge along the other axis.
    void addSquarePoint(int x, int y, int width, int height);
    QPoint absolutePoint(int index, int offsetX, int offsetY, int width, int height) const;
    // The critical line of a shape that cannot be painted.
    void logInvalid(const char *text) const;
    // A shape of the start and the end point: logs invalidText when the unit is not valid, else calls
    // paint(painter, start, end) with the points on the target and the unit's pen, antialiased.
    template<typename Paint>
    void paintTwoPoints(QPaintDevice *target, int offsetX, int offsetY, int width, int height, const char *invalidText,
        Paint paint) const
    {
        if (!isValid()) {
            logInvalid(invalidText);
            return;
        }
        QPainter painter(target);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(pen());
        paint(painter, absolutePoint(0, offsetX, offsetY, width, height),
            absolutePoint(1, offsetX, offsetY, width, height));
    }

    int m_penWidth;
    QVector<QPoint> m_points;
};
