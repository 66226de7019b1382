// What a stand-in engine delivered, recorded from its threads so that tests can wait without sleeping.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace rtctest {

// Collects text lines from whichever threads add them, with the ids of those threads, and lets a
// test block until a condition over the lines holds. One mutex guards both; add appends under it
// and wakes the waiters, which test their condition again. The readers return copies, so a caller
// can walk through them while more lines arrive. Apart from that, two free functions read the
// names of the running threads from /proc, which ties them to Linux.
class EventRecorder
{
public:
    void add(const std::string &line)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.push_back(line);
        m_threads.insert(std::this_thread::get_id());
        m_cv.notify_all();
    }

    // Waits until pred holds over the lines so far; the timeout only ends a failing wait.
    bool waitFor(const std::function<bool(const std::vector<std::string> &)> &pred, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested once before waiting, so lines already there count. It runs with
        // the mutex held and must not call back into this recorder, which would lock itself out.
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(m_lines); });
    }

    bool waitForLine(const std::string &line, int timeoutMs = 5000)
    {
        return waitFor([&](const std::vector<std::string> &lines) { return contains(lines, line); }, timeoutMs);
    }

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_lines;
    }

    std::vector<std::string> linesStartingWith(const std::string &prefix) const
    {
        std::vector<std::string> found;
        for (const std::string &line : lines()) {
            // compare clips the range to the line's length, so a line shorter than the prefix
            // simply doesn't match.
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        }
        return found;
    }

    std::set<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_threads;
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.clear();
        // Thread checks after a clear therefore cover later lines only.
        m_threads.clear();
    }

    static bool contains(const std::vector<std::string> &lines, const std::string &line)
    {
        for (const std::string &one : lines) {
            if (one == line)
                return true;
        }
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_lines;
    std::set<std::thread::id> m_threads;
};

// Names of this process's threads, as the kernel lists them.
inline QStringList threadNames()
{
    QStringList names;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // A thread can end between the listing and this open; it is then left out.
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

// The kernel keeps at most 15 characters of a thread name, so a longer prefix can't match.
inline bool hasThreadStartingWith(const QString &prefix)
{
    for (const QString &name : threadNames()) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace rtctest
