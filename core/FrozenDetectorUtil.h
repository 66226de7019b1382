// The freeze watchdog: a thread that expects a heartbeat from the GUI thread and reports its absence.
#pragma once

#include "platform/crash/AutoResetEvent.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>

class QTimer;

class FrozenDetectorUtil : public QThread
{
    Q_OBJECT
public:
    struct Timings
    {
        int heartbeatMs = 1000;
        int waitMs = 4000;
        // What long work the program runs on the GUI thread on purpose may take beyond waitMs before its
        // silence counts as a freeze: the web engine's start takes seconds on a busy machine.
        int knownWorkMs = 30000;
    };

    // Create on the GUI thread: the heartbeat timer belongs to it.
    explicit FrozenDetectorUtil(QObject *parent = nullptr);
    ~FrozenDetectorUtil() override;

    // Takes effect at the next start.
    void setTimings(const Timings &timings);
    // Asked on the watchdog thread after each freeze: true writes a freeze dump.
    void setShouldDump(std::function<bool()> shouldDump);

    // On the GUI thread: the heartbeat timer, the stop flag and the thread.
    void startWatching();
    // Stops the heartbeat, wakes the thread and waits up to waitMs for it to end.
    void stopWatching(int waitMs);

    // The heartbeat; runs on the GUI thread from the timer.
    void setEvent();

    // On the GUI thread, around long work the program runs there on purpose (what is a static text). A
    // silence that begins within it is allowed knownWorkMs more before it is reported; a hang that outlasts
    // that is reported as any other. Nests; the end counts as a heartbeat.
    void beginKnownWork(const char *what);
    void endKnownWork();

    // True while the watchdog counts down to a freeze, false after a freeze until the next heartbeat.
    bool isWatching() const { return m_isWatching.load(); }

protected:
    void run() override;

private:
    bool shouldStop() const;
    void setShouldStop(bool stop);

    QTimer *m_heartbeat;
    platform::crash::AutoResetEvent m_event;
    mutable QMutex m_stopMutex;
    bool m_shouldStop = false;
    Timings m_timings;
    std::function<bool()> m_shouldDump;
    std::atomic<bool> m_isWatching {false};
    // The outermost known work running on the GUI thread, null when none; its nesting depth.
    std::atomic<const char *> m_knownWork {nullptr};
    int m_knownWorkDepth = 0;
};
