/*
 * Holds the microphone volume at the highest level read since the last start, by polling it from a
 * worker thread. init creates the thread and the keeper, the two slots start and stop the timer
 * there when invoked queued, and release ends the thread before both pointers are cleared.
 */
#include "rtc/AsyncMicphoneVolumnKeeper.h"

#include "rtc/DeviceDetectingUtil.h"

#include <QDebug>
#include <QThread>
#include <QTimerEvent>

AsyncMicphoneVolumnKeeper *AsyncMicphoneVolumnKeeper::s_keeper = nullptr;
QThread *AsyncMicphoneVolumnKeeper::s_thread = nullptr;
int AsyncMicphoneVolumnKeeper::s_keepIntervalMs = AsyncMicphoneVolumnKeeper::kDefaultKeepIntervalMs;

void AsyncMicphoneVolumnKeeper::init()
{
    qInfo() << "AsyncMicphoneVolumnKeeper Init";
    if (s_thread)
        return;
    s_thread = new QThread;
    s_thread->setObjectName(QStringLiteral("MicVolumeKeeper"));
    s_keeper = new AsyncMicphoneVolumnKeeper;
    // The move comes before the thread starts, and the keeper has no parent because moveToThread
    // refuses an object with one.
    s_keeper->moveToThread(s_thread);
    // Deleted on its own thread as the loop ends, not from the GUI thread.
    connect(s_thread, &QThread::finished, s_keeper, &QObject::deleteLater);
    s_thread->start(QThread::InheritPriority);
}

void AsyncMicphoneVolumnKeeper::release()
{
    if (!s_thread)
        return;
    qInfo() << "AsyncSpeakerVolumnGetter Release";
    s_thread->quit();
    if (!s_thread->wait(1000)) {
        // Never destroy a running thread: it ends once its current step returns.
        qWarning() << "AsyncMicphoneVolumnKeeper thread still busy";
        s_thread->wait();
    }
    s_keeper = nullptr;
    delete s_thread;
    s_thread = nullptr;
}

bool AsyncMicphoneVolumnKeeper::isRunning()
{
    return s_thread && s_thread->isRunning();
}

void AsyncMicphoneVolumnKeeper::SlotStartKeep()
{
    // The registry's volume pair touches no registry state, so this thread may call it.
    m_keptVolume = DeviceDetectingUtil::microphoneVolume();
    qInfo() << "AsyncMicphoneVolumnKeeper get volumn:" << m_keptVolume;
    // A repeated start takes a new reference volume but leaves the running timer alone, so a
    // changed interval applies only after a stop.
    if (m_timerId == 0) {
        qInfo() << "AsyncMicphoneVolumnKeeper start timer";
        m_timerId = startTimer(s_keepIntervalMs, Qt::CoarseTimer);
    }
}

void AsyncMicphoneVolumnKeeper::SlotStopKeep()
{
    if (m_timerId != 0) {
        qInfo() << "AsyncMicphoneVolumnKeeper stop timer";
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void AsyncMicphoneVolumnKeeper::timerEvent(QTimerEvent *event)
{
    // A kept volume of -1 or 0 gives nothing to hold, so the tick ends here.
    if (event->timerId() != m_timerId || m_keptVolume <= 0)
        return;
    const int current = DeviceDetectingUtil::microphoneVolume();
    // With 80 kept, a reading of 30 puts 80 back; a reading of 90 becomes the kept volume, and a
    // later 80 then counts as a drop.
    if (current < m_keptVolume) {
        DeviceDetectingUtil::setMicrophoneVolume(m_keptVolume);
        qInfo() << "micphone volumn drop, current volumn:" << current;
    } else if (current > m_keptVolume) {
        qInfo() << "micphone volumn raise, current volumn:" << current;
        m_keptVolume = current;
    }
}
