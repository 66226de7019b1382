#include "classroom/ClassOverlayTurns.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QtDebug>

ClassOverlayTurns::ClassOverlayTurns(QObject *parent)
    : QObject(parent)
{ }

ClassOverlayTurns::~ClassOverlayTurns()
{
    disconnect(m_currentGone);
    if (m_current)
        m_current->removeEventFilter(this);
}

void ClassOverlayTurns::request(QWidget *overlay, std::function<void()> show)
{
    if (overlay == nullptr || !show)
        return;
    m_waiting.append({overlay, std::move(show)});
    scheduleNext();
}

void ClassOverlayTurns::hold()
{
    ++m_holds;
}

void ClassOverlayTurns::release()
{
    if (m_holds == 0)
        return;
    if (--m_holds == 0)
        scheduleNext();
}

bool ClassOverlayTurns::isWaiting(const QWidget *overlay) const
{
    for (const Turn &turn : m_waiting) {
        if (turn.overlay == overlay)
            return true;
    }
    return false;
}

void ClassOverlayTurns::scheduleNext()
{
    if (m_nextPosted)
        return;
    m_nextPosted = true;
    // From the event loop: a turn that ends inside its own button's click, or in the middle of the window's
    // start, is not followed by the next one's show on the same stack.
    QTimer::singleShot(0, this, [this] {
        m_nextPosted = false;
        next();
    });
}

void ClassOverlayTurns::next()
{
    if (m_current || m_holds > 0)
        return;
    while (!m_waiting.isEmpty()) {
        Turn turn = m_waiting.takeFirst();
        if (!turn.overlay)
            continue;
        QWidget *overlay = turn.overlay;
        m_current = overlay;
        overlay->installEventFilter(this);
        m_currentGone = connect(overlay, &QObject::destroyed, this, [this] { endCurrent(); });
        turn.show();
        // Shown and at once dismissed, or not shown at all: the next one's turn.
        if (m_current == overlay && overlay->isHidden())
            endCurrent();
        return;
    }
}

void ClassOverlayTurns::endCurrent()
{
    disconnect(m_currentGone);
    if (m_current)
        m_current->removeEventFilter(this);
    m_current = nullptr;
    scheduleNext();
}

bool ClassOverlayTurns::eventFilter(QObject *watched, QEvent *event)
{
    // Hidden itself, not with its window (minimised, say).
    if (watched == m_current && event->type() == QEvent::Hide && m_current->isHidden())
        endCurrent();
    return false;
}

ClassOverlayTurns::Hold::Hold(ClassOverlayTurns *turns)
    : m_turns(turns)
{
    if (m_turns)
        m_turns->hold();
}

ClassOverlayTurns::Hold::~Hold()
{
    if (m_turns)
        m_turns->release();
}
