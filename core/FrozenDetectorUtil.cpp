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

void FrozenDetectorUtil::beginKnownWork(const char *what)
{
    if (m_knownWorkDepth++ == 0)
        m_knownWork.store(what);
}

void FrozenDetectorUtil::endKnownWork()
{
    if (m_knownWorkDepth == 0)
        return;
    if (--m_knownWorkDepth == 0)
        m_knownWork.store(nullptr);
    // The GUI thread is back: the watch starts again from here rather than from the last timer beat.
    setEvent();
}

void FrozenDetectorUtil::run()
{
    qInfo("frozen thread starts");
    int waitMs = m_timings.waitMs;
    // Set while the watchdog gives a known work its extra time; a heartbeat ends it.
    bool givingKnownWorkTime = false;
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
            givingKnownWorkTime = false;
            m_isWatching.store(true);
            continue;
        }
        if (!givingKnownWorkTime) {
            if (const char *work = m_knownWork.load()) {
                qInfo("frozen: the main thread runs %s, allowed %d ms more", work, m_timings.knownWorkMs);
                givingKnownWorkTime = true;
                waitMs = m_timings.knownWorkMs;
                continue;
            }
        }
        givingKnownWorkTime = false;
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
