/*
 * A flag under a mutex carries the event, so a set() before the wait is not lost, and several sets
 * before one wait count once.
 */
#include "platform/crash/AutoResetEvent.h"

#include <chrono>

namespace platform::crash {

void AutoResetEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_isSet = true;
    }
    m_condition.notify_one();
}

AutoResetEvent::WaitResult AutoResetEvent::wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto isSet = [this] { return m_isSet; };
    if (timeoutMs == kInfinite)
        m_condition.wait(lock, isSet);
    else if (!m_condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
        return WaitResult::TimedOut;
    // Cleared under the lock that saw it set, so no second waiter takes it.
    m_isSet = false;
    return WaitResult::Signalled;
}

} // namespace platform::crash
