#include "signal/MqttInbox.h"

#include <QMutexLocker>

MqttInbox::MqttInbox(int maxMessages, qint64 maxChars, int perBatch)
    : m_maxMessages(maxMessages)
    , m_maxChars(maxChars)
    , m_perBatch(perBatch)
{ }

bool MqttInbox::postTurnLocked()
{
    if (m_turnPosted)
        return false;
    m_turnPosted = true;
    return true;
}

bool MqttInbox::push(const QString &topic, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    if (m_queue.size() >= m_maxMessages || m_chars + text.size() > m_maxChars) {
        ++m_dropped;
        return false;
    }
    m_queue.enqueue(Arrival {topic, text});
    m_chars += text.size();
    return postTurnLocked();
}

bool MqttInbox::countOversized()
{
    QMutexLocker lock(&m_mutex);
    ++m_oversized;
    return postTurnLocked();
}

MqttInbox::Batch MqttInbox::takeBatch()
{
    Batch batch;
    QMutexLocker lock(&m_mutex);
    batch.arrivals.reserve(qMin(int(m_queue.size()), m_perBatch));
    while (!m_queue.isEmpty() && batch.arrivals.size() < m_perBatch) {
        batch.arrivals.append(m_queue.dequeue());
        m_chars -= batch.arrivals.constLast().text.size();
    }
    batch.dropped = m_dropped;
    m_dropped = 0;
    batch.oversized = m_oversized;
    m_oversized = 0;
    // The rest waits for the next turn, after the window has handled its own events.
    m_turnPosted = !m_queue.isEmpty();
    batch.more = m_turnPosted;
    return batch;
}
