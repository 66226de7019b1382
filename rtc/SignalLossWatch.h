// What both media detectors decide from their reports: a stream that has stayed without a signal
// for too long, and one that carries it again afterwards. The detectors keep their signals.
#pragma once

#include <QtGlobal>

// GUI thread only, like the detectors that own it.
class SignalLossWatch
{
public:
    // The trace and log lines of one detector.
    struct Texts
    {
        const char *seen; // trace, then onSeen, when enough reports in a row carried the signal
        const char *onSeen;
        const char *backInfo; // info line when the signal is back after a loss
        const char *notYet; // trace: this report carried none
        const char *notWatching; // trace: a loss was reported already
        const char *lostWarning;
        const char *switched; // trace after the loss is reported
    };

    enum class Outcome
    {
        Pending, // nothing decided by this report
        Seen, // the signal is there: the watch stops
        Back, // the signal is there after a reported loss: the watch stops
        Lost, // no signal for the whole interval: the owner reports it, then calls markLost
    };

    SignalLossWatch(const Texts &texts, int count, int intervalSeconds);

    void setClassBeginTime(unsigned int seconds) { m_classBeginTime = seconds; }
    void configure(bool shouldDetect, int count, int intervalSeconds);

    // Whether a report counts now: the watch runs and the class has begun (trace lines otherwise).
    bool accepts(qint64 *nowMs) const;
    // One report that accepts() let through; signal: it carried sound or video.
    Outcome step(bool signal, qint64 nowMs);
    // After a reported loss the watch waits for the signal to come back.
    void markLost();

    bool shouldDetect() const { return m_shouldDetect; }
    int count() const { return m_count; }
    int intervalSeconds() const { return m_intervalSeconds; }
    int state() const { return m_state; }

private:
    const Texts m_texts;
    bool m_shouldDetect = false;
    int m_signalCount = 0;
    qint64 m_lossStartMs = 0;
    int m_count;
    int m_intervalSeconds;
    int m_state = 0; // 0 watching for a loss, 1 loss reported
    unsigned int m_classBeginTime = 0;
};
