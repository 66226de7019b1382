#include "app/FrozenDetectorMgr.h"

#include "app/AppContext.h"

namespace {
constexpr int kStopWaitMs = 1000;
}

FrozenDetectorMgr::FrozenDetectorMgr()
{
    // Asked on the watchdog thread: never create the class context there, only read its atomic
    // flag. Without a context no configuration has arrived, and the switch is off.
    m_detector.setShouldDump([] {
        const AppContext *context = Singleton<AppContext>::existing();
        return context && context->isFrozenDetect();
    });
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
    m_detector.stopWatching(kStopWaitMs);
    m_isStarted = false;
    qInfo("end gone");
}

void FrozenDetectorMgr::setTimings(const FrozenDetectorUtil::Timings &timings)
{
    m_detector.setTimings(timings);
}
