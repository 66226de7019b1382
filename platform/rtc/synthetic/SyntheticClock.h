// Time source of the synthetic RTC engines: the steady clock, or a manual one that tests advance.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace synthrtc {

class SyntheticClock
{
public:
    static std::shared_ptr<SyntheticClock> steady();
    static std::shared_ptr<SyntheticClock> manual(int64_t startMs = 0);

    bool isManual() const { return m_manual; }
    int64_t nowMs() const;
    // Manual clocks only; wakes every thread waiting on this clock.
    void advance(int64_t ms);

    // Waits on cv (whose mutex the lock holds) until the clock reaches deadlineMs, until notified, or
    // for a manual clock until advance() runs. Callers re-check their own condition afterwards.
    void waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &cv, int64_t deadlineMs);

    // A waiter registers its mutex and cv so that a manual advance can wake it.
    void subscribe(std::mutex *mutex, std::condition_variable *cv);
    void unsubscribe(std::condition_variable *cv);

private:
    explicit SyntheticClock(bool manual, int64_t startMs);

    const bool m_manual;
    std::atomic<int64_t> m_manualNow;
    const int64_t m_steadyOrigin;
    std::mutex m_subscribersMutex;
    struct Subscriber
    {
        std::mutex *mutex;
        std::condition_variable *cv;
    };
    std::vector<Subscriber> m_subscribers;
};

} // namespace synthrtc
