#include "core/LogClock.h"

#include <QDateTime>

#include <atomic>

namespace {
// Read on every log line from any thread, so a plain atomic rather than a hook object.
std::atomic<qint64> s_fixedMs {-1};
} // namespace

qint64 logClockMs()
{
    const qint64 fixed = s_fixedMs.load(std::memory_order_relaxed);
    return fixed >= 0 ? fixed : QDateTime::currentMSecsSinceEpoch();
}

void setLogClockForTesting(qint64 ms)
{
    s_fixedMs.store(ms < 0 ? -1 : ms, std::memory_order_relaxed);
}
