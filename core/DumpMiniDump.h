// Writes the body of a dump file: the record of a crash, or the call stacks of a frozen GUI thread.
#pragma once

namespace platform::crash {
struct CrashInfo;
}

// With info, a crash: runs inside the fatal-signal handler and does only async-signal-safe work.
// Without info, a freeze: runs on the watchdog thread and asks the GUI thread for its call stack.
// The result is not reported; a dump is written on a best-effort basis.
void DumpMiniDump(int fd, const platform::crash::CrashInfo *info);
