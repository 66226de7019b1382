/*
 * Owns the freeze detector and guards its start and stop with a flag, so destruction stops it only
 * if it still runs. Scoped work markers reach the same detector through the existing manager and
 * report their duration from the monotonic clock.
 */
#include "core/FrozenDetectorMgr.h"

#include "core/Clock.h"

namespace {
constexpr int kStopWaitMs = 1000;
}

FrozenDetectorMgr::FrozenDetectorMgr(std::function<bool()> dumpSwitch)
{
    if (!dumpSwitch)
        dumpSwitch = [] { return false; };
    // Set before the thread starts, because the watchdog reads it without a lock.
    m_detector.setShouldDump(std::move(dumpSwitch));
}

FrozenDetectorMgr::~FrozenDetectorMgr()
{
    if (m_isStarted)
        stop();
}

void FrozenDetectorMgr::init()
{
    qInfo("start");
    if (m_isStarted) {
        qCritical("already started");
        return;
    }
    m_detector.startWatching();
    m_isStarted = true;
}

void FrozenDetectorMgr::stop()
{
    qInfo("end");
    // The wait may run out with the thread still busy; the detector's own destructor then waits
    // without a limit.
    m_detector.stopWatching(kStopWaitMs);
    m_isStarted = false;
    qInfo("end gone");
}

void FrozenDetectorMgr::setTimings(const FrozenDetectorUtil::Timings &timings)
{
    m_detector.setTimings(timings);
}

FrozenDetectorMgr::KnownWork::KnownWork(const char *what)
    : m_what(what)
    , m_startMs(Clock::program().monotonicMs())
    , m_manager(Singleton<FrozenDetectorMgr>::existing())
{
    qInfo("known long work on the main thread: %s", m_what);
    if (m_manager)
        m_manager->m_detector.beginKnownWork(m_what);
}

FrozenDetectorMgr::KnownWork::~KnownWork()
{
    if (m_manager)
        m_manager->m_detector.endKnownWork();
    qInfo("known long work on the main thread done: %s, %lld ms", m_what,
        static_cast<long long>(Clock::program().monotonicMs() - m_startMs));
}
