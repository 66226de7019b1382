#include "core/FrozenDetectorMgr.h"

namespace {
constexpr int kStopWaitMs = 1000;
}

FrozenDetectorMgr::FrozenDetectorMgr()
{
    // Until start-up hands over the server's switch, no configuration has arrived: off.
    m_detector.setShouldDump([] { return false; });
}

void FrozenDetectorMgr::setDumpSwitch(std::function<bool()> isOn)
{
    if (!isOn)
        isOn = [] { return false; };
    m_detector.setShouldDump(std::move(isOn));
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
