// Catches the signals of a crash, lets a callback record it, then lets the signal end the process.
#pragma once

#include <cstdint>

namespace platform::crash {

constexpr int kMaxFrames = 64;

// What is known about a crash inside the signal handler.
struct CrashInfo
{
    int signal = 0;
    int code = 0; // si_code
    std::uintptr_t address = 0; // si_addr: the faulting address for SIGSEGV and SIGBUS
    long pid = 0;
    long tid = 0; // the crashing thread
    std::int64_t time = 0; // seconds since the epoch
    void *frames[kMaxFrames] = {};
    int frameCount = 0;
};

// Runs inside the signal handler, on the alternate stack: it may only do async-signal-safe work.
using CrashCallback = void (*)(const CrashInfo &info);

class FatalSignalHandler
{
public:
    // Handles SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT: the first crashing thread runs the
    // callback, then the signal's default action follows, so the process still dies by that signal
    // and may leave a core dump. The alternate stack is set up for the calling thread, which is the
    // one whose stack overflow can then still be recorded. Installing again only replaces the
    // callback. Earlier handlers of these signals are not kept.
    static bool install(CrashCallback callback);
    static bool isInstalled();

    // "SIGSEGV" and so on; "signal" for any other number. Async-signal-safe.
    static const char *signalName(int signal);
};

} // namespace platform::crash
