// Keeps the microphone volume from being turned down by other programs, on a thread of its own.
#pragma once

#include <QObject>

class QThread;

class AsyncMicphoneVolumnKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultKeepIntervalMs = 2000;

    static void init();
    static void release();
    static bool isRunning();
    static AsyncMicphoneVolumnKeeper *instance() { return s_keeper; }

    // Tests: the period of the keeping timer for keepers started afterwards.
    static void setKeepIntervalMs(int ms) { s_keepIntervalMs = ms; }
    static int keepIntervalMs() { return s_keepIntervalMs; }

    // Read on the keeper's thread.
    int timerId() const { return m_timerId; }
    int keptVolume() const { return m_keptVolume; }

signals:
    void SignalGettedVol(int volume);

public slots:
    // Invoked queued by name from the classroom container.
    void SlotStartKeep();
    void SlotStopKeep();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    AsyncMicphoneVolumnKeeper() = default;

    static AsyncMicphoneVolumnKeeper *s_keeper;
    static QThread *s_thread;
    static int s_keepIntervalMs;

    int m_timerId = 0;
    int m_keptVolume = 0;
};
