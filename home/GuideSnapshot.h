// The frozen picture a guide overlay shows under itself: the target's area of its window, as taken and under
// a dark veil.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QScreen;

class GuideSnapshot
{
public:
    // Takes a picture of an area of a top-level window; a null picture when the screen cannot give one.
    using WindowGrabber = std::function<QPixmap(QWidget *window, const QRect &area)>;

    // Pictures come from the primary screen unless a grabber is set.
    GuideSnapshot();

    void setTarget(QWidget *target) { m_target = target; }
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
    QRect m_rect;
    QScreen *m_screen = nullptr;
    WindowGrabber m_grabber;
    QPixmap m_clean;
    QPixmap m_dimmed;
};
