/*
 * Reads the system clock, with an offset on monotonic time, or two frozen values once stopped. The
 * mutex guards the switch between these modes, so time can be read from other threads.
 */
#include "tests/support/FakeClock.h"

namespace pelto::test {

qint64 FakeClock::nowMs() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped ? m_wallMs : m_system.nowMs();
}

qint64 FakeClock::monotonicMs() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped ? m_monotonicMs : m_system.monotonicMs() + m_monotonicOffsetMs;
}

// The caller must hold m_mutex, which isn't recursive. A second stop keeps the frozen values.
void FakeClock::stopLocked()
{
    if (m_stopped)
        return;
    m_wallMs = m_system.nowMs();
    m_monotonicMs = m_system.monotonicMs() + m_monotonicOffsetMs;
    m_stopped = true;
}

void FakeClock::set(qint64 ms)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    stopLocked();
    m_wallMs = ms;
}

void FakeClock::setLocalTime(const QTime &time)
{
    set(QDateTime(QDate::currentDate(), time));
}

void FakeClock::stop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    stopLocked();
}

void FakeClock::advance(qint64 ms)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    stopLocked();
    m_wallMs += ms;
    m_monotonicMs += ms;
}

void FakeClock::followSystem()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stopped)
        return;
    // Frozen at 5000 with the system at 8000, the offset becomes -3000, so the next reading is
    // 5000 again.
    m_monotonicOffsetMs = m_monotonicMs - m_system.monotonicMs();
    m_stopped = false;
}

bool FakeClock::isStopped() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

} // namespace pelto::test
