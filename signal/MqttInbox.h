// The bounded queue of MQTT arrivals between the library's threads, which fill it, and the GUI thread, which
// empties it in short batches.
#pragma once

#include <QMutex>
#include <QQueue>
#include <QString>
#include <QVector>
#include <QtGlobal>

// A flood can neither grow memory without bound nor starve the window: what does not fit is dropped and counted,
// and one batch holds a bounded number of arrivals.
class MqttInbox
{
public:
    struct Arrival
    {
        QString topic;
        QString text;
    };

    // What one turn of the GUI thread takes out.
    struct Batch
    {
        QVector<Arrival> arrivals;
        // Dropped since the last batch: the inbox was full, or the message was longer than a message may be.
        int dropped = 0;
        int oversized = 0;
        // Arrivals are still waiting: the caller posts another turn.
        bool more = false;
    };

    MqttInbox(int maxMessages, qint64 maxChars, int perBatch);

    // Thread-safe. Both answer true when the caller has to post a turn that takes a batch (none is pending).
    bool push(const QString &topic, const QString &text);
    bool countOversized();

    Batch takeBatch();

private:
    bool postTurnLocked();

    const int m_maxMessages;
    const qint64 m_maxChars;
    const int m_perBatch;
    QMutex m_mutex;
    QQueue<Arrival> m_queue;
    qint64 m_chars = 0;
    int m_dropped = 0;
    int m_oversized = 0;
    bool m_turnPosted = false;
};
