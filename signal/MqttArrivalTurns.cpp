#include "signal/MqttArrivalTurns.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>

namespace {

QEvent::Type turnEventType()
{
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

// One posted turn. An application that ends (a rerun of start-up in the same process) deletes the events still
// posted without delivering them: the inbox then learns that no turn is pending any more, else it would wait for
// this one for ever and never hand an arrival on again.
class TurnEvent : public QEvent
{
public:
    explicit TurnEvent(MqttInbox &inbox)
        : QEvent(turnEventType())
        , m_inbox(inbox)
    { }
    ~TurnEvent() override
    {
        if (!m_delivered)
            m_inbox.turnLost();
    }
    TurnEvent(const TurnEvent &) = delete;
    TurnEvent &operator=(const TurnEvent &) = delete;

    void delivered() { m_delivered = true; }

private:
    MqttInbox &m_inbox;
    bool m_delivered = false;
};

} // namespace

MqttArrivalTurns::MqttArrivalTurns(int maxMessages, qint64 maxChars, int perTurn, Handler handler, QObject *parent)
    : QObject(parent)
    , m_inbox(maxMessages, maxChars)
    , m_perTurn(perTurn)
    , m_handler(std::move(handler))
{
    m_catchUp.setSingleShot(true);
    m_catchUp.setInterval(kCatchUpQuietMs);
    connect(&m_catchUp, &QTimer::timeout, this, &MqttArrivalTurns::catchUpWhenQuiet);
}

MqttArrivalTurns::~MqttArrivalTurns()
{
    // While the inbox still exists: the events' destructors tell it.
    QCoreApplication::removePostedEvents(this, turnEventType());
}

void MqttArrivalTurns::postTurn()
{
    QCoreApplication::postEvent(this, new TurnEvent(m_inbox));
}

void MqttArrivalTurns::push(const QString &topic, const QString &text)
{
    if (m_inbox.push(topic, text))
        postTurn();
}

void MqttArrivalTurns::countOversized()
{
    if (m_inbox.countOversized())
        postTurn();
}

bool MqttArrivalTurns::event(QEvent *event)
{
    if (event->type() != turnEventType())
        return QObject::event(event);
    static_cast<TurnEvent *>(event)->delivered();
    runTurn();
    return true;
}

void MqttArrivalTurns::runTurn()
{
    m_inbox.beginTurn();
    reportLosses();
    MqttInbox::Arrival arrival;
    for (int i = 0; i < m_perTurn && m_inbox.takeOne(arrival); ++i) {
        // The next turn is posted before the arrival is handled: a handler's own event loop runs it, and the window
        // gets its events between turns.
        if (m_inbox.needsTurn())
            postTurn();
        m_handler(arrival);
    }
    if (m_inbox.needsTurn())
        postTurn();
}

void MqttArrivalTurns::reportLosses()
{
    const MqttInbox::Losses losses = m_inbox.takeLosses();
    if (losses.dropped > 0) {
        qWarning().noquote()
            << QStringLiteral("MQTT arrivals: %1 messages dropped, the inbox was full").arg(losses.dropped);
    }
    if (losses.oversized > 0) {
        qWarning().noquote() << QStringLiteral("MQTT arrivals: %1 messages dropped, longer than the limit of %2 bytes")
                                    .arg(losses.oversized)
                                    .arg(ImMsgParsing::kMaxMessageSize);
    }
    if (losses.stateLost && !m_catchUp.isActive())
        m_catchUp.start();
}

void MqttArrivalTurns::catchUpWhenQuiet()
{
    if (m_inbox.pending() > 0) {
        m_catchUp.start();
        return;
    }
    qWarning().noquote() << QStringLiteral(
        "MQTT arrivals: messages that change the board or the roster were dropped, catching up as a newcomer");
    emit signal_stateLost();
}
