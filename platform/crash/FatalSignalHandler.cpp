#include "platform/crash/FatalSignalHandler.h"

#include "platform/crash/SignalSafeText.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <execinfo.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform::crash {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Big enough for the callback's text buffers and the unwinder.
constexpr std::size_t kAltStackSize = 256 * 1024;

std::atomic<CrashCallback> s_callback {nullptr};
std::atomic<bool> s_installed {false};
// Set by the first thread that enters the handler; only one crash record is written per process.
std::atomic<bool> s_claimed {false};
// The handler may run at any moment until the process ends, so its stack is never freed; a static
// buffer rather than the heap, where nothing but the kernel would point at it (a leak to checkers).
alignas(16) char s_altStack[kAltStackSize];

void restoreDefault(int signal)
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void onFatalSignal(int signal, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    bool expected = false;
    if (s_claimed.compare_exchange_strong(expected, true)) {
        CrashInfo crash;
        crash.signal = signal;
        crash.code = info ? info->si_code : 0;
        crash.address = info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
        crash.pid = static_cast<long>(::getpid());
        crash.tid = currentThreadId();
        crash.time = currentEpochSeconds();
        crash.frameCount = ::backtrace(crash.frames, kMaxFrames);
        if (const CrashCallback callback = s_callback.load())
            callback(crash);
    } else {
        // Another thread is writing the record: give it a bounded time; the process ends when that
        // thread's signal takes its default action.
        timespec pause {0, 100 * 1000 * 1000};
        for (int i = 0; i < 50; ++i)
            ::nanosleep(&pause, nullptr);
    }

    restoreDefault(signal);
    // A fault signal comes back when the faulting instruction runs again on return, now with the
    // default action; a sent signal (kill, raise, abort) has to be sent again. It stays blocked
    // until this handler returns.
    if (!info || info->si_code <= 0 || signal == SIGABRT)
        ::syscall(SYS_tgkill, ::getpid(), ::gettid(), signal);
    errno = savedErrno;
}

bool setUpAltStack()
{
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize)
        return true;
    stack_t stack {};
    stack.ss_sp = s_altStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    return ::sigaltstack(&stack, nullptr) == 0;
}

} // namespace

bool FatalSignalHandler::install(CrashCallback callback)
{
    s_callback.store(callback);
    if (s_installed.load())
        return true;

    // The first backtrace() loads the unwinder, which allocates; do it now, not in the handler.
    void *warmUp[2];
    ::backtrace(warmUp, 2);

    const bool hasAltStack = setUpAltStack();
    bool ok = true;
    for (const int signal : kFatalSignals) {
        struct sigaction action
        {
        };
        action.sa_sigaction = &onFatalSignal;
        action.sa_flags = SA_SIGINFO | (hasAltStack ? SA_ONSTACK : 0);
        // A second fatal signal while the record is written kills the process at once instead of
        // re-entering the handler.
        sigemptyset(&action.sa_mask);
        for (const int blocked : kFatalSignals)
            sigaddset(&action.sa_mask, blocked);
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    }
    s_installed.store(ok);
    return ok;
}

bool FatalSignalHandler::isInstalled()
{
    return s_installed.load();
}

const char *FatalSignalHandler::signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

} // namespace platform::crash
