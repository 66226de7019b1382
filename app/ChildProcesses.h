// The processes this program started itself and that still run, and their ending when the program ends.
#pragma once

#include <QList>

// The web engine's helper processes, and anything run through QProcess, are children of the program (and
// their own children below them). Programs started detached (the helper daemon, the launcher, an
// installer) belong to the system from the start and are never among them.
namespace ChildProcesses {

// Every process below pid, read from the kernel's children lists; parents before their children.
QList<qint64> descendantsOf(qint64 pid);
// Asks every process below this one to end (SIGTERM), waits up to graceMs for them to go, then kills what
// is left. Returns how many there were.
int endAll(int graceMs);

} // namespace ChildProcesses
