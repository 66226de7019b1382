// Starts and stops the freeze watchdog of the GUI thread.
#pragma once

#include "core/FrozenDetectorUtil.h"
#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <functional>

class FrozenDetectorMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(FrozenDetectorMgr)

public:
    ~FrozenDetectorMgr() override;

    // Starts the heartbeat and the watchdog thread; a second call while running only logs.
    void init() override;
    // Stops both, waiting up to a second for the thread. Called by the shut-down step.
    void stop();

    bool isStarted() const { return m_isStarted; }

    // Marks a stretch of long work the program runs on the GUI thread on purpose (the web engine's start),
    // so that the watchdog does not take it for a freeze unless it outlasts the allowance for such work.
    // Logs the work and how long it took. On the GUI thread; without a watchdog it only logs.
    class KnownWork
    {
    public:
        explicit KnownWork(const char *what);
        ~KnownWork();
        KnownWork(const KnownWork &) = delete;
        KnownWork &operator=(const KnownWork &) = delete;

    private:
        const char *m_what;
        qint64 m_startMs;
        FrozenDetectorMgr *m_manager;
    };

    // Tests use short limits; takes effect at the next init.
    void setTimings(const FrozenDetectorUtil::Timings &timings);
    const FrozenDetectorUtil &detector() const { return m_detector; }

private:
    // dumpSwitch is asked on the watchdog thread before a freeze is recorded: the server's switch,
    // which lives in the class context above this layer; it must be safe on any thread. None: off.
    explicit FrozenDetectorMgr(std::function<bool()> dumpSwitch = {});

    FrozenDetectorUtil m_detector;
    bool m_isStarted = false;
};
