// Starts and stops the freeze watchdog of the GUI thread.
#pragma once

#include "app/FrozenDetectorUtil.h"
#include "app/Singleton.h"
#include "app/SingletonMgrBase.h"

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

    // Tests use short limits; takes effect at the next init.
    void setTimings(const FrozenDetectorUtil::Timings &timings);
    const FrozenDetectorUtil &detector() const { return m_detector; }

private:
    FrozenDetectorMgr();

    FrozenDetectorUtil m_detector;
    bool m_isStarted = false;
};
