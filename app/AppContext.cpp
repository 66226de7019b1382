#include "app/AppContext.h"

#include <QDebug>

#include <algorithm>

namespace {
const int kMinHeartBeatSecs = 5;
// A server value above this would overflow the interval in ms; a day is far beyond any use.
const int kMaxHeartBeatSecs = 24 * 60 * 60;
} // namespace

void AppContext::setLateLimitTime(int secs)
{
    m_lateLimitTime = std::max(secs, 0);
}

void AppContext::setHeartBeatInterval(int seconds)
{
    m_heartBeatIntervalMs = std::clamp(seconds, kMinHeartBeatSecs, kMaxHeartBeatSecs) * 1000;
    qInfo().noquote() << QStringLiteral("setHeartBeatInterval nHeartBeatInterval:%1").arg(m_heartBeatIntervalMs);
}

void AppContext::resetClassState()
{
    m_inClass = false;
    m_curClassId.clear();
    m_classBeginTime = 0;
    m_timeOffset = 0;
    m_lateLimitTime = 0;
    m_showLateCountDown = 0;
    m_heartBeatIntervalMs = kDefaultHeartBeatIntervalMs;
}
