/*
 * Ties uids to views and retires a view's mailbox once no uid shows it; joining the hand-off's
 * holder set lets a dying view clear itself here.
 */
#include "rtc/VideoViewMap.h"

#include <QMutexLocker>

VideoViewMap::VideoViewMap()
{
    VideoFrameHandOff::addHolder(this);
}

VideoViewMap::~VideoViewMap()
{
    // Waits on the mutex forgetViewEverywhere holds during its calls to forgetView, so the members
    // outlive a call already running.
    VideoFrameHandOff::removeHolder(this);
}

void VideoViewMap::setView(qint64 uid, QObject *view)
{
    QMutexLocker lock(&m_mutex);
    QObject *old = m_views.value(uid, nullptr);
    if (view != nullptr) {
        m_views.insert(uid, view);
        m_handOff.noteShownSize(view);
    } else
        m_views.remove(uid);
    // A view shown for another uid too keeps its mailbox.
    if (old != nullptr && old != view && !m_views.values().contains(old))
        m_handOff.drop(old);
}

void VideoViewMap::forgetView(QObject *view)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (it.value() == view)
            it = m_views.erase(it);
        else
            ++it;
    }
    m_handOff.drop(view);
}

QObject *VideoViewMap::localViewLocked(qint64 ownUid) const
{
    // Uid 0 serves as the fallback entry.
    QObject *view = m_views.value(ownUid, nullptr);
    return view != nullptr ? view : m_views.value(0, nullptr);
}
