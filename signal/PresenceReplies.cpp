#include "signal/PresenceReplies.h"

#include <QElapsedTimer>

#include <memory>
#include <utility>

PresenceReplies::PresenceReplies(Clock clock)
    : m_clock(std::move(clock))
{
    if (!m_clock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        m_clock = [started] { return started->elapsed(); };
    }
}

bool PresenceReplies::mayAnswer(const QString &uid)
{
    const qint64 now = m_clock();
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
