// The clock the three logs stamp their lines with.
#pragma once

#include <QtGlobal>

// Milliseconds since the epoch by the program's clock; the system's while no program clock exists
// (lines written before the service owner makes it or after it is gone).
qint64 logClockMs();
