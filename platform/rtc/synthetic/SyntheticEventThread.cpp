/*
 * Runs callbacks one at a time on a dedicated thread, ordered by due time on a clock that may be
 * real or moved by hand. Posting and cancelling edit the queue under m_mutex, and run() takes
 * entries out and calls them with the mutex released, so callbacks may post or cancel themselves.
 * flush() and advance() wait on the same condition variable until the loop has caught up. stop()
 * drops what is queued and ends the loop.
 */
#include "platform/rtc/synthetic/SyntheticEventThread.h"

#include <pthread.h>

namespace synthrtc {

SyntheticEventThread::SyntheticEventThread(std::string name, std::shared_ptr<SyntheticClock> clock)
    : m_name(std::move(name))
    , m_clock(std::move(clock))
{
    m_clock->subscribe(&m_mutex, &m_cv);
    m_thread = std::thread([this] { run(); });
    // The new thread may already be running callbacks that ask isEventThread(), so the id is
    // written under the mutex that guards its reading there.
    std::lock_guard<std::mutex> guard(m_mutex);
    m_threadId = m_thread.get_id();
}

SyntheticEventThread::~SyntheticEventThread()
{
    stop();
}

// A negative delay counts as zero. The sequence number in the key keeps callbacks with the same
// due time in posting order, and anything posted after stop() is dropped.
void SyntheticEventThread::post(int64_t delayMs, std::function<void()> fn)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_stopping)
        return;
    const int64_t due = m_clock->nowMs() + (delayMs > 0 ? delayMs : 0);
    m_queue.emplace(Key {due, m_nextSeq++}, Item {std::move(fn), {}, 0});
    m_cv.notify_all();
}

// A key has at most one entry: posting it again replaces the old one, and a period of zero or less
// only cancels. The key must not be empty, since an empty key marks a one-shot. The first run
// comes one full period from now.
void SyntheticEventThread::postPeriodic(const std::string &key, int64_t periodMs, std::function<void()> fn)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    dropPeriodicLocked(key);
    if (m_stopping || periodMs <= 0)
        return;
    m_queue.emplace(Key {m_clock->nowMs() + periodMs, m_nextSeq++}, Item {std::move(fn), key, periodMs});
    m_cv.notify_all();
}

void SyntheticEventThread::cancelPeriodic(const std::string &key)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    dropPeriodicLocked(key);
}

void SyntheticEventThread::dropPeriodicLocked(const std::string &key)
{
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->second.periodicKey == key)
            it = m_queue.erase(it);
        else
            ++it;
    }
}

bool SyntheticEventThread::hasPeriodic(const std::string &key) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const auto &entry : m_queue) {
        if (entry.second.periodicKey == key)
            return true;
    }
    return false;
}

bool SyntheticEventThread::hasOneShotLocked() const
{
    for (const auto &entry : m_queue) {
        if (entry.second.periodicKey.empty())
            return true;
    }
    return false;
}

bool SyntheticEventThread::hasDueLocked() const
{
    return !m_queue.empty() && m_queue.begin()->first.first <= m_clock->nowMs();
}

// Waits until no one-shot is left, including those that callbacks post meanwhile. Raising
// m_flushers makes run() take them before they are due, so one posted with a 500 ms delay runs at
// once; periodic entries are not waited for.
void SyntheticEventThread::flush()
{
    if (isEventThread())
        return; // a callback cannot wait for itself
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_flushers;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_stopping || (!m_executing && !hasOneShotLocked()); });
    --m_flushers;
}

void SyntheticEventThread::advance(int64_t ms)
{
    if (isEventThread())
        return;
    m_clock->advance(ms);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.notify_all();
    // Unlike flush(), this waits for due periodic entries too, and leaves one-shots due later than
    // the new time in the queue.
    m_cv.wait(lock, [this] { return m_stopping || (!m_executing && !hasDueLocked()); });
}

void SyntheticEventThread::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // A repeated call after the thread was joined or detached does nothing, so the destructor
        // may follow an explicit stop().
        if (m_stopping && !m_thread.joinable())
            return;
        m_stopping = true;
        m_queue.clear();
        m_cv.notify_all();
    }
    if (m_thread.joinable()) {
        if (std::this_thread::get_id() == m_threadId)
            m_thread.detach(); // stopped from one of its own callbacks: it ends after this one
        else
            m_thread.join();
    }
    m_clock->unsubscribe(&m_cv);
}

bool SyntheticEventThread::isEventThread() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return std::this_thread::get_id() == m_threadId;
}

void SyntheticEventThread::run()
{
    // Linux allows 15 characters plus the terminator and refuses a longer name outright, hence the
    // cut.
    pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        auto next = m_queue.end();
        if (!m_queue.empty() && m_queue.begin()->first.first <= m_clock->nowMs()) {
            next = m_queue.begin();
        } else if (m_flushers > 0) {
            // Nothing is due but a flush waits, so the earliest one-shot is taken ahead of time.
            // Periodic entries are passed over, because they re-arm themselves and would keep the
            // flush busy.
            for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
                if (it->second.periodicKey.empty()) {
                    next = it;
                    break;
                }
            }
        }
        if (next == m_queue.end()) {
            m_cv.notify_all(); // flush() and advance() wait for an idle queue
            if (m_queue.empty())
                m_cv.wait(lock);
            else
                m_clock->waitUntil(lock, m_cv, m_queue.begin()->first.first);
            continue;
        }
        Item item = std::move(next->second);
        const int64_t due = next->first.first;
        m_queue.erase(next);
        if (!item.periodicKey.empty()) {
            // Re-arm from the due time so that a manual advance of several periods fires each one.
            int64_t nextDue = due + item.periodMs;
            // On a real clock missed periods are skipped: an entry due at 1000 with period 100
            // that is picked up at 1350 is next due at 1450.
            if (!m_clock->isManual() && nextDue <= m_clock->nowMs())
                nextDue = m_clock->nowMs() + item.periodMs;
            // Queued again before the callback runs, so that the callback can cancel its own key.
            m_queue.emplace(Key {nextDue, m_nextSeq++}, Item {item.fn, item.periodicKey, item.periodMs});
        }
        // The entry has already left the queue, so this flag is what keeps flush() and advance()
        // waiting until its callback has returned.
        m_executing = true;
        lock.unlock();
        item.fn();
        lock.lock();
        m_executing = false;
        m_cv.notify_all();
    }
    m_cv.notify_all();
}

} // namespace synthrtc
