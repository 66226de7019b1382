/*
 * Counts wrong tries per key in a window that starts at the first one and is not extended by later
 * ones; noteWrong() counts, and lockedFor() tells how many seconds a full window still has.
 */
#include "tools/apiserver/TryWindows.h"

#include <QtGlobal>

#include <limits>

TryWindows::TryWindows(int perKey, qint64 windowSecs, int keys)
    : m_perKey(qMax(1, perKey))
    , m_windowSecs(qMax<qint64>(1, windowSecs))
    , m_keys(qMax(1, keys))
{ }

qint64 TryWindows::lockedFor(const QString &key, qint64 now)
{
    const auto it = m_windows.find(key);
    if (it == m_windows.end())
        return 0;
    // With a 60-second window begun at 100 and a limit of 3, a third wrong try by 130 gives 30
    // seconds left; at 160 the window is dropped.
    const qint64 left = it->sinceSecs + m_windowSecs - now;
    if (left <= 0) {
        m_windows.erase(it);
        return 0;
    }
    return it->count >= m_perKey ? left : 0;
}

void TryWindows::noteWrong(const QString &key, qint64 now)
{
    auto it = m_windows.find(key);
    if (it != m_windows.end() && now - it->sinceSecs >= m_windowSecs) {
        m_windows.erase(it);
        it = m_windows.end();
    }
    if (it == m_windows.end() && m_windows.size() >= m_keys) {
        // Room for one more key: the windows that ended go, else the one that began the earliest.
        QString earliest;
        qint64 earliestSecs = std::numeric_limits<qint64>::max();
        for (auto w = m_windows.begin(); w != m_windows.end();) {
            if (now - w->sinceSecs >= m_windowSecs) {
                w = m_windows.erase(w);
                continue;
            }
            if (w->sinceSecs < earliestSecs) {
                earliest = w.key();
                earliestSecs = w->sinceSecs;
            }
            ++w;
        }
        if (m_windows.size() >= m_keys)
            m_windows.remove(earliest);
    }
    // A new window starts at zero because the line below counts this try, as it does for a running
    // window.
    if (it == m_windows.end())
        it = m_windows.insert(key, Window {now, 0});
    ++it->count;
}
