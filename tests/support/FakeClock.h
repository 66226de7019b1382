// The clock every test program runs on: the system's until a test sets it, then standing still
// except where the test moves it on.
#pragma once

#include "core/Clock.h"

#include <QDateTime>
#include <QTime>

#include <mutex>

namespace pelto::test {

class FakeClock final : public Clock
{
public:
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;

    // Stops the wall clock at ms since the epoch. Monotonic time stops too, where it was: setting the
    // wall clock, as on a real machine, does not move it.
    void set(qint64 ms);
    void set(const QDateTime &time) { set(time.toMSecsSinceEpoch()); }
    // Today's date at the given local time of day.
    void setLocalTime(const QTime &time);
    // Stops both clocks where they are.
    void stop();
    // Moves both clocks on by ms, stopping them first if they still follow the system.
    void advance(qint64 ms);
    // Runs with the system again; monotonic time goes on from where it stood, never backwards.
    void followSystem();
    bool isStopped() const;

private:
    void stopLocked();

    mutable std::mutex m_mutex;
    bool m_stopped = false;
    qint64 m_wallMs = 0;
    qint64 m_monotonicMs = 0;
    // Added to the system's monotonic time while following it, so it continues where a stop left it.
    qint64 m_monotonicOffsetMs = 0;
    SystemClock m_system;
};

} // namespace pelto::test
