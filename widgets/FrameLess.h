// Makes a frameless window movable by dragging inside it and resizable by its edges and corners.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

class FrameLess : public QObject
{
    Q_OBJECT
public:
    // Exactly one zone is reported at a time.
    enum Zone
    {
        None = 0,
        Left = 1,
        Top = 2,
        Right = 4,
        Bottom = 8,
        TopLeft = 16,
        TopRight = 32,
        BottomLeft = 64,
        BottomRight = 128,
    };

    // Makes the window frameless, tracks the mouse on it and filters its mouse events.
    explicit FrameLess(QWidget *widget);

    // Moves then keep at least margin pixels of the window inside an area of that size.
    void setDragArea(int areaWidth, int areaHeight, int margin, int spareMargin);
    void setResizable(bool resizable);

    // The resize zone under a global point, against the window's frame geometry.
    int zoneAt(const QPoint &globalPos) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCursor(const QPoint &globalPos);
    void mousePress(const QMouseEvent *event);
    void mouseMove(const QMouseEvent *event);
    void dragMove(const QMouseEvent *event);
    void dragResize(const QPoint &globalPos);

    QWidget *m_widget;
    // The frame geometry from the press until the end of a resize, updated with every step.
    QRect m_rubberBand;
    bool m_cursorShown = false;
    bool m_pressed = false;
    int m_pressZone = None;
    int m_hoverZone = None;
    int m_border = 5;
    QPoint m_dragStart;
    bool m_moving = false;
    bool m_resizable = true;
    bool m_bounded = false;
    int m_areaWidth = 0;
    int m_areaHeight = 0;
    int m_margin = 50;
    int m_spareMargin = 100;
};
