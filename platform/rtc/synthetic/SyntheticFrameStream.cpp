/*
 * Calls a tick function on a dedicated thread at a settable rate, with time taken from a shared
 * clock. The constructor subscribes the mutex and condition variable to that clock before starting
 * run(), and stop() raises a flag under the same mutex to end the loop. The lock is released
 * around each tick, so a tick can call setFps().
 */
#include "platform/rtc/synthetic/SyntheticFrameStream.h"

#include <pthread.h>

namespace synthrtc {

SyntheticFrameStream::SyntheticFrameStream(std::string name, std::shared_ptr<SyntheticClock> clock, int fps, Tick tick)
    : m_name(std::move(name))
    , m_clock(std::move(clock))
    , m_tick(std::move(tick))
    , m_fps(fps > 0 ? fps : 15)
{
    m_clock->subscribe(&m_mutex, &m_cv);
    m_thread = std::thread([this] { run(); });
}

SyntheticFrameStream::~SyntheticFrameStream()
{
    stop();
}

void SyntheticFrameStream::setFps(int fps)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Zero or less is ignored because run() divides by this value. No wake-up is sent: the current
    // wait keeps its due time.
    if (fps > 0)
        m_fps = fps;
}

void SyntheticFrameStream::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
        m_cv.notify_all();
    }
    if (m_thread.joinable()) {
        if (std::this_thread::get_id() == m_thread.get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    m_clock->unsubscribe(&m_cv);
}

void SyntheticFrameStream::run()
{
    pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    uint32_t counter = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    int64_t next = m_clock->nowMs();
    while (!m_stopping) {
        if (m_clock->nowMs() < next) {
            m_clock->waitUntil(lock, m_cv, next);
            continue;
        }
        const int64_t period = 1000 / m_fps;
        lock.unlock();
        if (m_tick(counter))
            ++counter;
        lock.lock();
        // Counting from the previous due time keeps the tick's own duration from adding drift. 15
        // fps gives 66 ms; above 1000 fps the division gives 0, so 1 is used.
        next += period > 0 ? period : 1;
        // A stream that fell behind (a big manual step, a busy machine) skips ahead instead of bursting.
        if (next + period < m_clock->nowMs())
            next = m_clock->nowMs();
    }
}

} // namespace synthrtc
