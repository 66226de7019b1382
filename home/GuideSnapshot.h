// The frozen picture a guide overlay shows under itself: the target's area of its window, as the window draws
// it, under a dark veil.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class GuideSnapshot
{
public:
    // Takes a picture of an area of a top-level window; a null picture lets the target draw itself.
    using WindowGrabber = std::function<QPixmap(QWidget *window, const QRect &area)>;

    GuideSnapshot() = default;

    void setTarget(QWidget *target) { m_target = target; }
    // The guide that shows the picture; while it lies over the target it is left out of the picture.
    void setOverlay(QWidget *overlay) { m_overlay = overlay; }
    // Only the size counts: the picture is taken from the target's top left.
    void setRect(const QRect &rect) { m_rect = rect; }
    void setWindowGrabber(WindowGrabber grabber) { m_grabber = std::move(grabber); }

    // Takes the picture again and its copy under a black veil of dimAlpha; both null without a target.
    void capture(int dimAlpha);
    const QPixmap &clean() const { return m_clean; }
    const QPixmap &dimmed() const { return m_dimmed; }

private:
    QPixmap grab() const;

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_overlay;
    QRect m_rect;
    WindowGrabber m_grabber;
    QPixmap m_clean;
    QPixmap m_dimmed;
};
