/*
 * Reads the system's wall clock and steady clock, unless the holder is handed another clock to use
 * in their place.
 */
#include "core/Clock.h"

#include <chrono>

Clock *Clock::makeInstance(std::unique_ptr<Clock> clock)
{
    return clock ? clock.release() : new SystemClock;
}

qint64 SystemClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
