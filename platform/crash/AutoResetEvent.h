// An event that wakes one waiter and then resets itself, as the freeze watchdog's heartbeat needs.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform::crash {

class AutoResetEvent
{
public:
    static constexpr int kInfinite = -1;

    enum class WaitResult
    {
        Signalled,
        TimedOut
    };

    // Sets the event; a set event stays set until one wait takes it.
    void set();
    // Waits until the event is set (and resets it) or timeoutMs pass; kInfinite waits without limit.
    WaitResult wait(int timeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_isSet = false;
};

} // namespace platform::crash
