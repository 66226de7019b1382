// The one thread on which a synthetic engine delivers its callbacks, in order, like a vendor's event thread.
#pragma once

#include "platform/rtc/synthetic/SyntheticClock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace synthrtc {

class SyntheticEventThread
{
public:
    SyntheticEventThread(std::string name, std::shared_ptr<SyntheticClock> clock);
    ~SyntheticEventThread();
    SyntheticEventThread(const SyntheticEventThread &) = delete;
    SyntheticEventThread &operator=(const SyntheticEventThread &) = delete;

    // Runs fn on the event thread once delayMs have passed on the clock; items due at the same time
    // keep the order they were posted in. Ignored after stop().
    void post(int64_t delayMs, std::function<void()> fn);
    // A report repeated every periodMs until cancelled or replaced under the same key.
    void postPeriodic(const std::string &key, int64_t periodMs, std::function<void()> fn);
    void cancelPeriodic(const std::string &key);
    bool hasPeriodic(const std::string &key) const;

    // Delivers every queued one-shot callback, delayed ones included and those they queue in turn,
    // and returns once none is left. Periodic reports keep their own schedule.
    void flush();
    // Manual clocks: advances the time and returns once everything due by then has run.
    void advance(int64_t ms);

    // Stops the thread; returns once it has ended, after which nothing more is delivered.
    void stop();
    bool isEventThread() const;
    const std::shared_ptr<SyntheticClock> &clock() const { return m_clock; }

private:
    // Removes the periodic job of that key; m_mutex held.
    void dropPeriodicLocked(const std::string &key);
    struct Item
    {
        std::function<void()> fn;
        std::string periodicKey;
        int64_t periodMs = 0;
    };
    using Key = std::pair<int64_t, uint64_t>; // due time, posting order

    void run();
    bool hasOneShotLocked() const;
    bool hasDueLocked() const;

    const std::string m_name;
    const std::shared_ptr<SyntheticClock> m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<Key, Item> m_queue;
    uint64_t m_nextSeq = 0;
    int m_flushers = 0;
    bool m_executing = false;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

} // namespace synthrtc
