/*
 * Keeps waiting publishes and those in flight apart: push() files at the back, takeNext() takes
 * from the front, handed() enters the pair of tokens and finished() removes it. Between takeNext()
 * and handed() a publish is in neither list, so one the library refused leaves nothing behind
 * here.
 */
#include "signal/MqttSendQueue.h"

#include <limits>

MqttSendQueue::MqttSendQueue(int window, int maxWaiting, qint64 maxWaitingBytes)
    : m_window(window)
    , m_maxWaiting(maxWaiting)
    , m_maxWaitingBytes(maxWaitingBytes)
{ }

int MqttSendQueue::push(const QByteArray &topic, const QByteArray &payload)
{
    const qint64 bytes = qint64(topic.size()) + payload.size();
    // The limits cover waiting publishes only; one that fills the bytes exactly is still taken.
    if (int(m_waiting.size()) >= m_maxWaiting || m_waitingBytes + bytes > m_maxWaitingBytes)
        return -1;
    // Tokens are positive and run round long before a publish could still be waiting under an old one.
    m_lastToken = m_lastToken == std::numeric_limits<int>::max() ? 1 : m_lastToken + 1;
    m_waiting.push_back(Publish {m_lastToken, topic, payload});
    m_waitingBytes += bytes;
    return m_lastToken;
}

std::optional<MqttSendQueue::Publish> MqttSendQueue::takeNext(bool pastWindow)
{
    if (m_waiting.empty() || (!pastWindow && m_inFlight.size() >= m_window))
        return std::nullopt;
    Publish next = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_waitingBytes -= qint64(next.topic.size()) + next.payload.size();
    return next;
}

void MqttSendQueue::handed(int token, int libraryToken)
{
    m_inFlight.insert(libraryToken, token);
    // A library token handed twice replaces its pair, so its old place in the order goes too;
    // abandon() would otherwise list the newer token twice.
    m_inFlightOrder.removeOne(libraryToken);
    m_inFlightOrder.append(libraryToken);
}

int MqttSendQueue::finished(int libraryToken)
{
    const int token = m_inFlight.take(libraryToken);
    if (token != 0)
        m_inFlightOrder.removeOne(libraryToken);
    return token;
}

QVector<int> MqttSendQueue::abandon()
{
    QVector<int> tokens;
    tokens.reserve(m_inFlightOrder.size() + int(m_waiting.size()));
    // What is in flight left the front of the queue earlier, so it comes before what still waits.
    for (const int libraryToken : qAsConst(m_inFlightOrder))
        tokens.append(m_inFlight.value(libraryToken));
    for (const Publish &publish : m_waiting)
        tokens.append(publish.token);
    m_inFlight.clear();
    m_inFlightOrder.clear();
    m_waiting.clear();
    m_waitingBytes = 0;
    return tokens;
}
