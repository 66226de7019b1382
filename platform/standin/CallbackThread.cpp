/*
 * Runs queued callbacks one at a time, in posting order, on a single thread. The mutex guards
 * queue, stop flag and running tag, and is released while a callback runs, so callbacks can post
 * and cancel themselves.
 */
#include "platform/standin/CallbackThread.h"

#include <algorithm>

namespace standin {

CallbackThread::CallbackThread()
    : m_thread([this] { run(); })
{ }

// Discards waiting tasks but lets a running one finish before joining. Must be called from another
// thread, as a thread cannot join itself.
CallbackThread::~CallbackThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_tasks.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CallbackThread::post(std::uintptr_t owner, std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return;
        m_tasks.push_back(Task {owner, std::move(fn)});
    }
    m_wake.notify_one();
}

void CallbackThread::cancel(std::uintptr_t owner)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), [owner](const Task &t) { return t.owner == owner; }),
        m_tasks.end());
    // The running tag is cleared only after the callback returns, so waiting here would block the
    // thread on itself.
    if (std::this_thread::get_id() == m_thread.get_id())
        return;
    m_idle.wait(lock, [&] { return m_running != owner; });
}

bool CallbackThread::isCurrentThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void CallbackThread::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_tasks.empty(); });
        if (m_stop)
            return;
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_running = task.owner;
        lock.unlock();
        task.fn();
        lock.lock();
        m_running = 0;
        m_idle.notify_all();
    }
}

} // namespace standin
