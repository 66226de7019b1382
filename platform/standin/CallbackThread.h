// The thread a messaging stand-in calls its clients back on, as a vendor SDK does from its own threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace standin {

class CallbackThread
{
public:
    CallbackThread();
    ~CallbackThread();
    CallbackThread(const CallbackThread &) = delete;
    CallbackThread &operator=(const CallbackThread &) = delete;

    // Runs fn later on the thread; owner tags the client it calls back, so cancel() can stop it.
    void post(std::uintptr_t owner, std::function<void()> fn);
    // Drops the owner's queued calls and, unless called from the thread itself, waits for one that
    // is running: after it returns no callback of the owner runs any more.
    void cancel(std::uintptr_t owner);
    bool isCurrentThread() const;

private:
    struct Task
    {
        std::uintptr_t owner;
        std::function<void()> fn;
    };
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    std::uintptr_t m_running = 0;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace standin
