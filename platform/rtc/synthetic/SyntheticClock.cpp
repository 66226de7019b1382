/*
 * Gives threads one time in milliseconds, either counted from the steady clock or moved by hand.
 * Threads sleep in waitUntil(); on a manual clock they must subscribe first, since advance() wakes
 * just the registered waiters.
 */
#include "platform/rtc/synthetic/SyntheticClock.h"

#include <chrono>

namespace synthrtc {

namespace {
int64_t steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

SyntheticClock::SyntheticClock(bool manual, int64_t startMs)
    : m_manual(manual)
    , m_manualNow(startMs)
    , m_steadyOrigin(steadyNowMs())
{ }

std::shared_ptr<SyntheticClock> SyntheticClock::steady()
{
    return std::shared_ptr<SyntheticClock>(new SyntheticClock(false, 0));
}

std::shared_ptr<SyntheticClock> SyntheticClock::manual(int64_t startMs)
{
    return std::shared_ptr<SyntheticClock>(new SyntheticClock(true, startMs));
}

int64_t SyntheticClock::nowMs() const
{
    // Steady time counts from the clock's creation, so it starts near 0.
    return m_manual ? m_manualNow.load() : steadyNowMs() - m_steadyOrigin;
}

void SyntheticClock::advance(int64_t ms)
{
    if (!m_manual || ms <= 0)
        return;
    m_manualNow += ms;
    std::lock_guard<std::mutex> guard(m_subscribersMutex);
    for (const Subscriber &subscriber : m_subscribers) {
        // Taking the waiter's mutex orders the new time before its next predicate check.
        std::lock_guard<std::mutex> waiterGuard(*subscriber.mutex);
        subscriber.cv->notify_all();
    }
}

void SyntheticClock::waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &cv, int64_t deadlineMs)
{
    if (m_manual) {
        // At 100 with a deadline of 150 the thread sleeps without a timeout; advance(20) wakes it
        // at 120, and the caller has to wait again.
        if (nowMs() < deadlineMs)
            cv.wait(lock);
        return;
    }
    const int64_t remaining = deadlineMs - nowMs();
    if (remaining > 0)
        cv.wait_for(lock, std::chrono::milliseconds(remaining));
}

void SyntheticClock::subscribe(std::mutex *mutex, std::condition_variable *cv)
{
    std::lock_guard<std::mutex> guard(m_subscribersMutex);
    m_subscribers.push_back({mutex, cv});
}

void SyntheticClock::unsubscribe(std::condition_variable *cv)
{
    // Blocks while advance() is going through the list, so the waiter may destroy its mutex and cv
    // afterwards. The caller must not hold its own mutex here, as advance() may be waiting for it.
    std::lock_guard<std::mutex> guard(m_subscribersMutex);
    for (auto it = m_subscribers.begin(); it != m_subscribers.end(); ++it) {
        if (it->cv == cv) {
            m_subscribers.erase(it);
            return;
        }
    }
}

} // namespace synthrtc
