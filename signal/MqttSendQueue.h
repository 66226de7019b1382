// The publishes of one connection on their way to the client library. The library is given at most a window's
// worth at a time and the rest wait here, in the order they were sent, each handed over as soon as an earlier one
// has its answer. A library that holds more than its window itself only picks the next up about once a second, so
// a long stroke or a newcomer's catch-up trickled out at about ten messages a second and overflowed its buffer.
//
// Every publish gets its token here when it is sent, whether it goes at once or waits; the library's own token
// (its message id) is known only once it took the publish, and is mapped back to ours when the answer comes.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QVector>

#include <deque>
#include <optional>

class MqttSendQueue
{
public:
    struct Publish
    {
        int token = 0;
        QByteArray topic;
        QByteArray payload;
    };

    MqttSendQueue(int window, int maxWaiting, qint64 maxWaitingBytes);

    // Files a publish and answers its token, or -1 when the queue is full (by count or by bytes).
    int push(const QByteArray &topic, const QByteArray &payload);
    // The oldest waiting publish when the window has room for it (or, pastWindow, whenever one waits), taken out
    // of the queue; the caller hands it to the library and reports handed().
    std::optional<Publish> takeNext(bool pastWindow = false);
    // The library took the publish under its own token: it counts against the window until finished().
    void handed(int token, int libraryToken);
    // The library's answer for one of its tokens frees a place in the window: our token, or 0 when the library token
    // is not one in flight (an answer about an earlier connection's publish).
    int finished(int libraryToken);
    // Whether the library token is one of a publish in flight.
    bool carries(int libraryToken) const { return m_inFlight.contains(libraryToken); }
    // The connection is gone: the tokens of every publish in flight or waiting, oldest first; the queue is empty after.
    QVector<int> abandon();

    int waiting() const { return int(m_waiting.size()); }
    qint64 waitingBytes() const { return m_waitingBytes; }
    int inFlight() const { return m_inFlight.size(); }
    // Whether a publish sent now would go to the library at once.
    bool hasRoom() const { return m_waiting.empty() && m_inFlight.size() < m_window; }

private:
    int m_window;
    int m_maxWaiting;
    qint64 m_maxWaitingBytes;
    int m_lastToken = 0;
    std::deque<Publish> m_waiting;
    qint64 m_waitingBytes = 0;
    // The library's token of each publish in flight, with ours; in the order they were handed over.
    QHash<int, int> m_inFlight;
    QVector<int> m_inFlightOrder;
};
