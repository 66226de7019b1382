// Takes the call stack of another thread of this process, such as a frozen GUI thread.
#pragma once

namespace platform::crash {

class ThreadBacktrace
{
public:
    // Installs the handler that answers capture requests and loads the unwinder. Call it early, from
    // a healthy thread: once a thread is frozen, loading code may wait on a lock it holds. Leaves
    // the request signal alone when someone else already handles it; captures then give nothing.
    static bool prepare();

    // Asks the thread (a kernel thread id of this process) for its call stack by a signal and
    // waits up to timeoutMs for the answer. Returns the number of frames stored, 0 when the thread
    // did not answer in time (blocked with signals masked, gone, or not prepared). One capture at a
    // time; concurrent callers wait for each other.
    static int capture(long threadId, void **frames, int maxFrames, int timeoutMs);
};

} // namespace platform::crash
