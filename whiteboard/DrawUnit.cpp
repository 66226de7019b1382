/*
 * Carries a gesture from press to release and turns the stored points back into pixels for
 * painting. begin() starts the list, and end() goes through the subclass's addPoint(), which
 * decides whether a point is added or replaces the last one. Points are stored relative, so each
 * use needs the current page size.
 */
#include "whiteboard/DrawUnit.h"

#include <QBrush>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <cstdlib>

DrawUnit::DrawUnit(int penWidth, const QColor &color, const QString &ownerId)
    : DrawLayer(color, ownerId)
    , m_penWidth(penWidth)
{ }

DrawUnit::~DrawUnit() = default;

void DrawUnit::begin(int x, int y, int width, int height)
{
    m_points.clear();
    m_points.append(toRelativePoint(QPoint(x, y), width, height));
}

void DrawUnit::end(int x, int y, int width, int height)
{
    addPoint(x, y, width, height);
}

QRect DrawUnit::paintedArea(int offsetX, int offsetY, int width, int height) const
{
    if (m_points.isEmpty())
        return QRect();
    // Starting from the opposite extremes lets the first point set all four sides; the empty list
    // has already returned, so they never reach the rectangle.
    int left = INT_MAX;
    int top = INT_MAX;
    int right = INT_MIN;
    int bottom = INT_MIN;
    for (int i = 0; i < m_points.size(); ++i) {
        const QPoint point = absolutePoint(i, offsetX, offsetY, width, height);
        left = std::min(left, point.x());
        top = std::min(top, point.y());
        right = std::max(right, point.x());
        bottom = std::max(bottom, point.y());
    }
    // Half the pen and antialiasing on each side; an arrow's head reaches 12 px past its tip.
    const int margin = m_penWidth / 2 + 16;
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-margin, -margin, margin, margin);
}

bool DrawUnit::isValid() const
{
    return !m_points.isEmpty();
}

bool DrawUnit::isFill() const
{
    return false;
}

QPen DrawUnit::pen() const
{
    return QPen(QBrush(m_color, Qt::SolidPattern), m_penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void DrawUnit::setEndPoint(const QPoint &relative)
{
    // Index 0 stays the press point. Without one, the first call fills that place and the unit is
    // not valid until a second point comes.
    if (m_points.size() < 2)
        m_points.append(relative);
    else
        m_points[1] = relative;
}

void DrawUnit::addSquarePoint(int x, int y, int width, int height)
{
    if (m_points.isEmpty()) {
        m_points.append(toRelativePoint(QPoint(x, y), width, height));
        return;
    }
    const QPoint start = toAbsolutePoint(m_points.first(), width, height);
    const int dx = x - start.x();
    const int dy = y - start.y();
    int side = 0;
    if (std::abs(dx) > std::abs(dy)) {
        // On an 800 high board, a drag from (100, 700) to (400, 750) has dx 300 and dy 50. The
        // room below is 100, so the side is 100 and the end point (200, 800). The longer axis
        // needs no limit of its own, as the side never exceeds the drag along it.
        const int room = dy > 0 ? height - start.y() : start.y();
        side = std::abs(std::min(room, std::abs(dx)));
    } else {
        const int room = dx > 0 ? width - start.x() : start.x();
        side = std::abs(std::min(room, std::abs(dy)));
    }
    // A zero difference counts as negative, so a purely horizontal drag goes up.
    const QPoint endPoint(dx > 0 ? start.x() + side : start.x() - side, dy > 0 ? start.y() + side : start.y() - side);
    setEndPoint(toRelativePoint(endPoint, width, height));
}

QPoint DrawUnit::absolutePoint(int index, int offsetX, int offsetY, int width, int height) const
{
    return toAbsolutePoint(m_points.at(index), width, height) + QPoint(offsetX, offsetY);
}

void DrawUnit::logInvalid(const char *text) const
{
    qCritical().noquote() << QLatin1String(text) + QString::number(m_points.size());
}
