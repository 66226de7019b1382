#include "core/FrozenDetectorUtil.h"

#include "core/MiniDumpMgr.h"
#include "platform/crash/ThreadBacktrace.h"

#include <QTimer>

using platform::crash::AutoResetEvent;

FrozenDetectorUtil::FrozenDetectorUtil(QObject *parent)
    : QThread(parent)
    , m_heartbeat(new QTimer(this))
{
    m_heartbeat->setInterval(m_timings.heartbeatMs);
    connect(m_heartbeat, &QTimer::timeout, this, &FrozenDetectorUtil::setEvent);
    setObjectName(QStringLiteral("FrozenDetector"));
}

FrozenDetectorUtil::~FrozenDetectorUtil()
{
    // The thread never blocks for long except on the event, which this wakes.
    setShouldStop(true);
    m_event.set();
    wait();
}

void FrozenDetectorUtil::setTimings(const Timings &timings)
{
    m_timings = timings;
    m_heartbeat->setInterval(timings.heartbeatMs);
}

void FrozenDetectorUtil::setShouldDump(std::function<bool()> shouldDump)
{
    m_shouldDump = std::move(shouldDump);
}

void FrozenDetectorUtil::startWatching()
{
    // Load the unwinder now, while the GUI thread is healthy.
    platform::crash::ThreadBacktrace::prepare();
    m_heartbeat->start();
    setShouldStop(false);
    start(QThread::InheritPriority);
}

void FrozenDetectorUtil::stopWatching(int waitMs)
{
    m_heartbeat->stop();
    setShouldStop(true);
    setEvent();
    wait(static_cast<unsigned long>(waitMs));
}

void FrozenDetectorUtil::setEvent()
{
    m_event.set();
}

void FrozenDetectorUtil::run()
{
    qInfo("frozen thread starts");
    int waitMs = m_timings.waitMs;
    m_isWatching.store(true);
    for (;;) {
        if (shouldStop())
            break;
        const AutoResetEvent::WaitResult result = m_event.wait(waitMs);
        if (shouldStop()) {
            qWarning("should exited after wait");
            break;
        }
        if (result == AutoResetEvent::WaitResult::Signalled) {
            waitMs = m_timings.waitMs;
            m_isWatching.store(true);
            continue;
        }
        qCritical("frozen:OnWaitTimeout, the main thread is frozen");
        qCritical("frozen:start DumpMiniDump");
        // One report per freeze: wait for the next heartbeat without a limit.
        waitMs = AutoResetEvent::kInfinite;
        m_isWatching.store(false);
        if (m_shouldDump && m_shouldDump())
            MiniDumpMgr::writeDump(nullptr, true);
    }
    m_isWatching.store(false);
    qInfo("frozen thread ends");
}

bool FrozenDetectorUtil::shouldStop() const
{
    QMutexLocker lock(&m_stopMutex);
    return m_shouldStop;
}

void FrozenDetectorUtil::setShouldStop(bool stop)
{
    QMutexLocker lock(&m_stopMutex);
    m_shouldStop = stop;
}
