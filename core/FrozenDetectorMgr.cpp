#include "core/FrozenDetectorMgr.h"

namespace {
constexpr int kStopWaitMs = 1000;
}

FrozenDetectorMgr::FrozenDetectorMgr(std::function<bool()> dumpSwitch)
{
    if (!dumpSwitch)
        dumpSwitch = [] { return false; };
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
    m_detector.stopWatching(kStopWaitMs);
    m_isStarted = false;
    qInfo("end gone");
}

void FrozenDetectorMgr::setTimings(const FrozenDetectorUtil::Timings &timings)
{
    m_detector.setTimings(timings);
}
