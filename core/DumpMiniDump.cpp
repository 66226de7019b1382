#include "core/DumpMiniDump.h"

#include "platform/crash/CrashRecord.h"
#include "platform/crash/FatalSignalHandler.h"
#include "platform/crash/SignalSafeText.h"
#include "platform/crash/ThreadBacktrace.h"

#include <execinfo.h>
#include <unistd.h>

namespace {

// Long enough for a thread stuck in a system call to take the signal; short enough that the
// watchdog stays responsive when the GUI thread has signals blocked.
constexpr int kGuiBacktraceTimeoutMs = 1000;

} // namespace

void DumpMiniDump(int fd, const platform::crash::CrashInfo *info)
{
    using namespace platform::crash;
    writeDebugOutput("DumpMiniDump");
    if (info) {
        writeDebugOutput("writing minidump");
        CrashRecord::writeCrash(fd, *info);
        return;
    }

    writeDebugOutput("raising exception");
    FreezeInfo freeze;
    freeze.pid = static_cast<long>(::getpid());
    freeze.writerTid = currentThreadId();
    freeze.time = currentEpochSeconds();
    // Qt's GUI thread is the process's main thread, whose thread id is the process id.
    freeze.guiTid = freeze.pid;
    void *guiFrames[kMaxFrames];
    if (freeze.guiTid != freeze.writerTid)
        freeze.guiFrameCount = ThreadBacktrace::capture(freeze.guiTid, guiFrames, kMaxFrames, kGuiBacktraceTimeoutMs);
    freeze.guiFrames = guiFrames;
    void *writerFrames[kMaxFrames];
    freeze.writerFrameCount = ::backtrace(writerFrames, kMaxFrames);
    freeze.writerFrames = writerFrames;
    CrashRecord::writeFreeze(fd, freeze);
}
