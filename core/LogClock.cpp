#include "core/LogClock.h"

#include "core/Clock.h"

#include <QDateTime>

qint64 logClockMs()
{
    // Never makes the clock: a line may come from any thread, before start-up or during shut-down.
    const Clock *clock = Singleton<Clock>::existing();
    return clock ? clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
}
