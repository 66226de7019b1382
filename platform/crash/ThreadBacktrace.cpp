#include "platform/crash/ThreadBacktrace.h"

#include "platform/crash/FatalSignalHandler.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <execinfo.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform::crash {

namespace {

// A real-time signal that Qt and glibc leave unused.
int requestSignal()
{
    return SIGRTMIN + 4;
}

enum State : int
{
    Idle = 0,
    Requested = 1,
    Capturing = 2,
    Done = 3
};

std::atomic<int> s_state {Idle};
std::atomic<bool> s_prepared {false};
void *s_frames[kMaxFrames];
int s_frameCount = 0;
sem_t s_answered;
std::mutex s_captureMutex;

void onRequest(int, siginfo_t *, void *)
{
    const int savedErrno = errno;
    int expected = Requested;
    // A late answer to a request that already timed out finds the state reset and does nothing.
    if (s_state.compare_exchange_strong(expected, Capturing)) {
        s_frameCount = ::backtrace(s_frames, kMaxFrames);
        s_state.store(Done);
        ::sem_post(&s_answered);
    }
    errno = savedErrno;
}

bool waitAnswered(int timeoutMs)
{
    timespec deadline {};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000 * 1000;
    if (deadline.tv_nsec >= 1000 * 1000 * 1000) {
        deadline.tv_nsec -= 1000 * 1000 * 1000;
        ++deadline.tv_sec;
    }
    for (;;) {
        if (::sem_timedwait(&s_answered, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

bool ThreadBacktrace::prepare()
{
    std::lock_guard<std::mutex> lock(s_captureMutex);
    if (s_prepared.load())
        return true;

    void *warmUp[2];
    ::backtrace(warmUp, 2);

    struct sigaction current
    {
    };
    if (::sigaction(requestSignal(), nullptr, &current) != 0)
        return false;
    const bool isDefault = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
    if (!isDefault)
        return false;
    if (::sem_init(&s_answered, 0, 0) != 0)
        return false;

    struct sigaction action
    {
    };
    action.sa_sigaction = &onRequest;
    // Interrupted system calls of the asked thread carry on where the call allows it.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (::sigaction(requestSignal(), &action, nullptr) != 0)
        return false;
    s_prepared.store(true);
    return true;
}

int ThreadBacktrace::capture(long threadId, void **frames, int maxFrames, int timeoutMs)
{
    std::lock_guard<std::mutex> lock(s_captureMutex);
    if (!s_prepared.load() || maxFrames <= 0)
        return 0;
    // An answer that came after its request gave up is finished and unread: drop it, or no later
    // request would ever be made.
    int late = Done;
    s_state.compare_exchange_strong(late, Idle);
    // An answer still being written from an earlier request that timed out: leave it be.
    if (s_state.load() != Idle)
        return 0;
    while (::sem_trywait(&s_answered) == 0) { }

    s_state.store(Requested);
    if (::syscall(SYS_tgkill, ::getpid(), threadId, requestSignal()) != 0) {
        s_state.store(Idle);
        return 0;
    }
    if (!waitAnswered(timeoutMs)) {
        int expected = Requested;
        if (s_state.compare_exchange_strong(expected, Idle))
            return 0;
        // The thread took the request just now; the answer follows at once.
        if (!waitAnswered(1000))
            return 0;
    }
    const int count = std::min(s_frameCount, maxFrames);
    std::copy(s_frames, s_frames + count, frames);
    s_state.store(Idle);
    return count;
}

} // namespace platform::crash
