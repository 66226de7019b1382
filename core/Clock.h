// The program's one source of "now": wall time for what is shown, stamped and compared with the
// server, and a monotonic count for durations. Tests put a clock of their own in its place.
#pragma once

#include "core/Singleton.h"

#include <QDateTime>
#include <QTime>
#include <QtGlobal>

#include <memory>

class Clock
{
public:
    Clock() = default;
    virtual ~Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;

    // Wall time in milliseconds since the epoch.
    virtual qint64 nowMs() const = 0;
    // Milliseconds that never run backwards, whatever the wall clock does; only differences mean anything.
    virtual qint64 monotonicMs() const = 0;

    qint64 nowSecs() const { return nowMs() / 1000; }
    // Wall time in the local zone.
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    QTime localTime() const { return now().time(); }

    // The program's clock: the first service the owner makes. Read it at each use rather than keep
    // the reference, since a test may put another in its place.
    static const Clock &program() { return *Singleton<Clock>::instance(); }
    // How the holder makes it: the clock given, or the system's.
    static Clock *makeInstance(std::unique_ptr<Clock> clock = nullptr);
};

// The operating system's clocks.
class SystemClock final : public Clock
{
public:
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
};
