#include "signal/PresenceReplies.h"

#include "core/Clock.h"

bool PresenceReplies::mayAnswer(const QString &uid)
{
    const qint64 now = Clock::program().monotonicMs();
    const auto it = m_answered.constFind(uid);
    if (it != m_answered.constEnd() && now - it.value() < kIntervalMs)
        return false;
    if (it == m_answered.constEnd() && m_answered.size() >= kMaxTracked) {
        for (auto old = m_answered.begin(); old != m_answered.end();) {
            if (now - old.value() >= kIntervalMs)
                old = m_answered.erase(old);
            else
                ++old;
        }
        // Still full: so many senders at once are a flood of invented ids, not a class.
        if (m_answered.size() >= kMaxTracked)
            return false;
    }
    m_answered.insert(uid, now);
    return true;
}
