// The clock the three logs stamp their lines with; tests fix it to check exact lines and names.
#pragma once

#include <QtGlobal>

// Milliseconds since the epoch: the wall clock, or the fixed instant set for a test.
qint64 logClockMs();

// Tests only: every later logClockMs() answers ms; a negative value restores the wall clock.
void setLogClockForTesting(qint64 ms);
