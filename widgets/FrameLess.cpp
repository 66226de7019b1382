/*
 * Turns the mouse events of one window into moves and resizes through an event filter installed on
 * that window. A left press settles what the drag does: it records the resize zone under the
 * pointer and whether the pointer is in the inner move area. Mouse moves then act on that record
 * until the left button is released. While no press is held, mouse and hover moves just choose the
 * cursor. With resizing off no zone is ever found, so a press can only start a move.
 */
#include "widgets/FrameLess.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace {

// The sides a zone moves: a corner moves two.
int edgesOf(int zone)
{
    // Corner values are bits of their own, not sums of sides, so they are translated: TopLeft is
    // 16 and becomes 2 | 1 = 3. A single side comes back unchanged, and None stays 0, which moves
    // no side.
    switch (zone) {
    case FrameLess::TopLeft:
        return FrameLess::Top | FrameLess::Left;
    case FrameLess::TopRight:
        return FrameLess::Top | FrameLess::Right;
    case FrameLess::BottomLeft:
        return FrameLess::Bottom | FrameLess::Left;
    case FrameLess::BottomRight:
        return FrameLess::Bottom | FrameLess::Right;
    default:
        return zone;
    }
}

} // namespace

FrameLess::FrameLess(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    m_widget->setAttribute(Qt::WA_MouseTracking);
    // Replaces the whole set of window flags; a caller that needs others sets them afterwards and
    // has to include FramelessWindowHint again.
    m_widget->setWindowFlags(Qt::FramelessWindowHint);
    // Hover moves also arrive while the pointer is over a child widget, so the cursor is kept up
    // to date there too.
    m_widget->setAttribute(Qt::WA_Hover);
    m_widget->installEventFilter(this);
}

void FrameLess::setDragArea(int areaWidth, int areaHeight, int margin, int spareMargin)
{
    m_areaWidth = areaWidth;
    m_areaHeight = areaHeight;
    m_margin = margin;
    m_spareMargin = spareMargin;
    // Moves are unlimited until this is set. The limits in dragMove take the area to start at the
    // global point (0, 0).
    m_bounded = true;
}

void FrameLess::setResizable(bool resizable)
{
    m_resizable = resizable;
}

int FrameLess::zoneAt(const QPoint &globalPos) const
{
    if (!m_resizable)
        return None;
    const QRect frame = m_widget->frameGeometry();
    const int px = globalPos.x();
    const int py = globalPos.y();
    const int x = frame.x();
    const int y = frame.y();
    const int w = frame.width();
    const int h = frame.height();
    const int b = m_border;
    auto within = [](int v, int low, int high) { return low <= v && v <= high; };

    const bool leftBand = within(px, x, x + b);
    const bool rightBand = within(px, x + w - b, x + w);
    const bool middleColumn = within(px, x + b, x + w - b);
    const bool topBand = within(py, y, y + b);
    const bool bottomBand = within(py, y + h - b, y + h);
    const bool middleRow = within(py, y + b, y + h - b);

    // The edge bands include their ends, so they are tested before the corners.
    const struct
    {
        bool column;
        bool row;
        Zone zone;
    } zones[] = {{leftBand, middleRow, Left}, {rightBand, middleRow, Right}, {middleColumn, bottomBand, Bottom},
        {middleColumn, topBand, Top}, {leftBand, bottomBand, BottomLeft}, {rightBand, bottomBand, BottomRight},
        {rightBand, topBand, TopRight}, {leftBand, topBand, TopLeft}};
    // The first match wins, so points shared by two zones go to the side: for a 400 by 300 window
    // at (0, 0), (5, 5) is Left and (5, 0) is Top, while (3, 3) is TopLeft.
    for (const auto &candidate : zones) {
        if (candidate.column && candidate.row)
            return candidate.zone;
    }
    return None;
}

bool FrameLess::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePress(static_cast<QMouseEvent *>(event));
        // Returning true ends the event here, so the window's own mouse press handler does not run
        // for it; the same holds for the other cases that return true.
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // m_pressZone keeps its old value; it is read only while pressed, and the next left
            // press overwrites it.
            m_pressed = false;
            m_moving = false;
        }
        return true;
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::Leave:
        if (!m_pressed)
            m_widget->unsetCursor();
        return true;
    case QEvent::HoverMove:
        updateCursor(m_widget->mapToGlobal(static_cast<QHoverEvent *>(event)->pos()));
        return true;
    default:
        // The window's own filter, if it has one, still sees everything else.
        return static_cast<QObject *>(m_widget)->eventFilter(watched, event);
    }
}

void FrameLess::updateCursor(const QPoint &globalPos)
{
    if (!m_resizable)
        return;
    if (m_widget->isFullScreen() || m_widget->isMaximized()) {
        if (m_cursorShown)
            m_widget->unsetCursor();
        return;
    }
    // During a drag the cursor keeps the shape it had at the press, even when the pointer runs
    // ahead of the edge.
    if (m_pressed)
        return;
    m_hoverZone = zoneAt(globalPos);
    m_cursorShown = true;
    switch (m_hoverZone) {
    case Top:
    case Bottom:
        m_widget->setCursor(Qt::SizeVerCursor);
        break;
    case Left:
    case Right:
        m_widget->setCursor(Qt::SizeHorCursor);
        break;
    case TopLeft:
    case BottomRight:
        m_widget->setCursor(Qt::SizeFDiagCursor);
        break;
    case TopRight:
    case BottomLeft:
        m_widget->setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        m_widget->unsetCursor();
        m_cursorShown = false;
        break;
    }
}

void FrameLess::mousePress(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    // The window state is not looked at: a maximised window still resizes from its edge bands.
    m_pressZone = zoneAt(event->globalPos());
    if (m_pressZone != None)
        m_rubberBand = m_widget->frameGeometry();
    // Positions here are relative to the window, unlike the global ones zoneAt takes.
    const QRect moveArea = m_widget->rect().adjusted(m_border, m_border, -m_border, -m_border);
    if (moveArea.contains(event->pos())) {
        m_moving = true;
        m_dragStart = event->pos();
    }
}

void FrameLess::mouseMove(const QMouseEvent *event)
{
    if (!m_pressed) {
        updateCursor(event->globalPos());
        return;
    }
    // The resize runs second and sets the whole rectangle, so where both apply its result is the
    // one that stays.
    if (m_moving)
        dragMove(event);
    // A press exactly on the inner edge of the left or top band both moves and resizes.
    if (m_pressZone != None)
        dragResize(event->globalPos());
}

void FrameLess::dragMove(const QMouseEvent *event)
{
    // pos() is relative to the window, which moves along with the drag, so the difference is just
    // the distance still to go and m_dragStart stays fixed.
    QPoint topLeft = m_widget->frameGeometry().topLeft() + (event->pos() - m_dragStart);
    if (m_bounded) {
        const QRect frame = m_widget->frameGeometry();
        // With a 400 wide window, a margin of 50 and an area 1920 wide, fw is 350: x stays between
        // -350 and 1920 + 350 - 400 = 1870, so 50 pixels remain inside at either end.
        const int fw = frame.width() - m_margin;
        const int fh = frame.height() - m_margin;
        int x = std::max(topLeft.x(), -fw);
        if (x > m_areaWidth + fw - m_widget->width())
            x = m_areaWidth + fw - m_widget->width();
        int y = std::max(topLeft.y(), -fh);
        if (y > m_areaHeight + fh - m_widget->height())
            y = m_areaHeight + fh - m_widget->height();
        topLeft = QPoint(x, y);
    }
    m_widget->move(topLeft);
}

void FrameLess::dragResize(const QPoint &globalPos)
{
    int left = m_rubberBand.left();
    int top = m_rubberBand.top();
    int right = m_rubberBand.right();
    int bottom = m_rubberBand.bottom();
    // Sides that are not dragged keep the values of the previous step.
    const int edges = edgesOf(m_pressZone);
    if (edges & Left)
        left = globalPos.x();
    if (edges & Top)
        top = globalPos.y();
    if (edges & Right)
        right = globalPos.x();
    if (edges & Bottom)
        bottom = globalPos.y();
    // If the left side is dragged too far in, it goes back to where the window now starts, or the
    // window would be pushed along. With right at 499 and a minimum width of 200, a pointer at 400
    // gives a width of 100, so left is reset.
    const QRect wanted(QPoint(left, top), QPoint(right, bottom));
    // Only one side is corrected per step; the window keeps its minimum size for the other.
    if (wanted.width() < m_widget->minimumWidth())
        left = m_widget->frameGeometry().x();
    else if (wanted.height() < m_widget->minimumHeight())
        top = m_widget->frameGeometry().y();
    const QRect geometry(QPoint(left, top), QPoint(right, bottom));
    // setGeometry itself holds the size to the minimum, which covers a right or bottom side
    // dragged too far in. It takes the area without a frame, which equals the frame geometry as
    // the window has none.
    m_widget->setGeometry(geometry);
    m_rubberBand = geometry;
}
