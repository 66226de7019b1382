// The time of a local API server started with "--clock-file FILE": the test sets it, so a session's idle end or a
// lock's window passes when the test says, however slow the machine.
#pragma once

#include <QString>

namespace pelto::test {

// Sets the server's time (seconds since the epoch); the file is written whole at once.
bool setServerClock(const QString &path, qint64 secs);

} // namespace pelto::test
