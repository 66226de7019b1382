// Drives the MQTT transport's publishes: files them in the order they were sent, hands the client library a window's
// worth at a time, maps the library's answers back to the senders' tokens, and says when nothing is left to go.
#pragma once

#include "core/LogSummary.h"
#include "signal/MqttSendQueue.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Runs on the GUI thread. The library's answers reach it through the transport's first-stage slots; every publish
// filed gets exactly one answer, sent() or failed(), whether the library took it, refused it, or the connection went.
class MqttSendDriver : public QObject
{
    Q_OBJECT

public:
    MqttSendDriver(int window, int maxWaiting, qint64 maxWaitingBytes, QObject *parent = nullptr);
    ~MqttSendDriver() override;

    // The library client the publishes go to (its handle) and the context its callbacks are given; a null handle:
    // every hand-over is refused as the library refuses a request it cannot even start.
    void setClient(void *handle, quintptr callbackContext);

    // Files a publish and answers its token, or -1 when it was refused (too much waiting, or the library refused one
    // that would have gone at once).
    int send(const QByteArray &topic, const QByteArray &payload, const QString &textForLog);
    // Hands every waiting publish to the library now, past the window: a logout's disconnect follows, and the
    // library sends what it holds before it disconnects.
    void handOverAll();
    // Past whatever waits, for the program's end: whether the library took it, and its token if it did.
    bool handOverNow(const QByteArray &topic, const QByteArray &payload, int *libraryToken);

    // Whether the library's token is one of a publish in flight.
    bool carries(int libraryToken) const { return m_queue.carries(libraryToken); }
    // The library's answers by its own token; an answer about a publish given up with its connection is ignored.
    void libraryAnswered(int libraryToken);
    void libraryFailed(int libraryToken, int errCode, const QString &errMsg);
    // The connection is gone: every publish in flight or waiting fails (once), with why in the log.
    void abandon(const QString &why);
    // Forgets every publish unanswered: nobody is left to hear of them.
    void forget();

    int waiting() const { return m_queue.waiting(); }
    qint64 waitingBytes() const { return m_queue.waitingBytes(); }
    int inFlight() const { return m_queue.inFlight(); }
    // Nothing waits and nothing is in flight.
    bool isDrained() const { return m_queue.waiting() == 0 && m_queue.inFlight() == 0; }

signals:
    void sent(int token);
    void failed(int token, int errCode, const QString &errMsg);
    // Everything filed since the driver was last drained has its answer.
    void drained();

private:
    // Gives the publish to the library; its answer, and the library's token when it took it.
    int handOver(const QByteArray &topic, const QByteArray &payload, int *libraryToken);
    // Hands the waiting publishes over while the window has room, or all of them.
    void handOverWaiting(bool all);
    void noteIfDrained();

    MqttSendQueue m_queue;
    void *m_handle = nullptr;
    quintptr m_callbackContext = 0;
    // Something was filed since the driver was last drained.
    bool m_busy = false;
    LogSummary m_log {QStringLiteral("MQTT sends"), QtWarningMsg};
};
