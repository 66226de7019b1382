/*
 * Turns a run of media reports into one decision: signal present, signal back or signal lost. A
 * report passes accepts() first, which also supplies the time that step() measures the loss with.
 * The owner has to call markLost() after a Lost outcome, because step() leaves the state as it was
 * and would answer Lost again.
 */
#include "rtc/SignalLossWatch.h"

#include "core/Clock.h"
#include "rtc/DetectorTrace.h"

#include <QDebug>

SignalLossWatch::SignalLossWatch(const Texts &texts, int count, int intervalSeconds)
    : m_texts(texts)
    , m_count(count)
    , m_intervalSeconds(intervalSeconds)
{ }

void SignalLossWatch::configure(bool shouldDetect, int count, int intervalSeconds)
{
    m_shouldDetect = shouldDetect;
    m_count = count;
    m_intervalSeconds = intervalSeconds;
}

bool SignalLossWatch::accepts(qint64 *nowMs) const
{
    if (!m_shouldDetect) {
        detectorTrace("bShouldDetect false, gone");
        return false;
    }
    *nowMs = Clock::program().nowMs();
    // Whole seconds are compared: with a begin time of 100, 100999 ms is still refused and 101000
    // ms passes.
    if (m_classBeginTime >= *nowMs / 1000) {
        detectorTrace("curTime <= classBeginTime");
        return false;
    }
    return true;
}

SignalLossWatch::Outcome SignalLossWatch::step(bool signal, qint64 nowMs)
{
    // One report without a signal restarts the count, so with a count of 3 only three in a row
    // decide.
    m_signalCount = signal ? m_signalCount + 1 : 0;
    if (m_signalCount >= m_count) {
        detectorTrace("%s", m_texts.seen);
        detectorTrace("%s", m_texts.onSeen);
        qInfo() << "stopDetecting";
        m_shouldDetect = false;
        if (m_state != 1)
            return Outcome::Seen;
        qInfo().noquote() << m_texts.backInfo;
        return Outcome::Back;
    }

    detectorTrace("%s", m_texts.notYet);
    if (m_state != 0) {
        detectorTrace("%s", m_texts.notWatching);
        return Outcome::Pending;
    }
    if (m_lossStartMs == 0) {
        m_lossStartMs = nowMs;
        return Outcome::Pending;
    }
    // With 10 seconds and a loss start of 5000 ms, 15000 ms is the first time that gives Lost.
    if (nowMs - m_lossStartMs < static_cast<qint64>(m_intervalSeconds) * 1000)
        return Outcome::Pending;
    qWarning().noquote() << m_texts.lostWarning;
    return Outcome::Lost;
}

void SignalLossWatch::markLost()
{
    detectorTrace("%s", m_texts.switched);
    m_state = 1;
}
