// The turns of the GUI thread that hand the MQTT arrivals on, one at a time and in the order they came, and the
// catch-up once the inbox had to drop something that changes the board or the roster.
#pragma once

#include "signal/MqttInbox.h"

#include <QObject>
#include <QTimer>

#include <functional>

// Lives on the GUI thread; push() and countOversized() may be called from any thread. A handler that runs an event
// loop of its own (a modal box) sees the next arrivals handed on inside it, still one at a time from the shared
// inbox: none is held back in a batch of an earlier turn, so none overtakes one that came before it.
class MqttArrivalTurns : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const MqttInbox::Arrival &)>;

    // Quiet time after a loss before the catch-up, so a flood asks for it once.
    static constexpr int kCatchUpQuietMs = 2000;

    MqttArrivalTurns(int maxMessages, qint64 maxChars, int perTurn, Handler handler, QObject *parent = nullptr);
    ~MqttArrivalTurns() override;

    MqttInbox &inbox() { return m_inbox; }
    const MqttInbox &inbox() const { return m_inbox; }
    void setCatchUpQuietMs(int ms) { m_catchUp.setInterval(ms); }

    // Thread-safe.
    void push(const QString &topic, const QString &text);
    void countOversized();

signals:
    // Messages that change the board or the roster were dropped, and the inbox has emptied since.
    void signal_stateLost();

protected:
    bool event(QEvent *event) override;

private:
    void postTurn();
    void runTurn();
    void reportLosses();
    void catchUpWhenQuiet();

    MqttInbox m_inbox;
    const int m_perTurn;
    Handler m_handler;
    QTimer m_catchUp;
};
