/*
 * Passes publishes from send() through a bounded queue to the MQTTAsync library and turns the
 * library's answers back into sent() and failed() with the sender's token. A publish goes out at
 * once while nothing waits and the window has room; otherwise it waits until an answer frees a
 * place and handOverWaiting() takes it out. m_busy spans the time from the first filed publish to
 * the last answer, and noteIfDrained() ends it with one drained(). setClient() has to come first,
 * since without a handle each hand-over is refused.
 */
#include "signal/MqttSendDriver.h"

#include "signal/MqttCallbackBridge.h"

#include "core/LogMask.h"

#include <QDebug>

#include <MQTTAsync.h>

namespace {

// With QoS 1 the broker acknowledges a publish, and the success callback waits for that, so a
// place in the window stays taken until then.
const int kPublishQos = 1;

} // namespace

MqttSendDriver::MqttSendDriver(int window, int maxWaiting, qint64 maxWaitingBytes, QObject *parent)
    : QObject(parent)
    , m_queue(window, maxWaiting, maxWaitingBytes)
{ }

MqttSendDriver::~MqttSendDriver() = default;

// Changes only where later hand-overs go; what is filed or in flight stays in m_queue until it is
// answered, abandoned or forgotten.
void MqttSendDriver::setClient(void *handle, quintptr callbackContext)
{
    m_handle = handle;
    m_callbackContext = callbackContext;
}

int MqttSendDriver::handOver(const QByteArray &topic, const QByteArray &payload, int *libraryToken)
{
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.struct_version = 0;
    message.payloadlen = payload.size();
    // The library copies the payload before the call returns.
    message.payload = const_cast<char *>(payload.constData());
    message.qos = kPublishQos;
    message.retained = 0;
    message.dup = 0;
    message.msgid = 0;

    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.struct_version = 1;
    options.onSuccess5 = &MqttCallbackBridge::onPublishSuccess;
    options.onFailure5 = &MqttCallbackBridge::onPublishFailure;
    options.token = 0;

    // Stays the answer when there is no handle, so callers treat a missing client like a refusal.
    int rc = MQTTASYNC_FAILURE;
    if (m_handle) {
        options.context = reinterpret_cast<void *>(m_callbackContext);
        rc = MQTTAsync_sendMessage(static_cast<MQTTAsync>(m_handle), topic.constData(), &message, &options);
    }
    *libraryToken = options.token;
    return rc;
}

int MqttSendDriver::send(const QByteArray &topic, const QByteArray &payload, const QString &textForLog)
{
    // Sent at once while nothing waits and the window has room; the library's refusal is then the caller's answer.
    const bool atOnce = m_queue.hasRoom();
    // atOnce is read before this push: afterwards the new publish itself waits and hasRoom() would
    // answer false.
    const int token = m_queue.push(topic, payload);
    if (token < 0) {
        if (m_log.admit(QStringLiteral("queue full"), QString())) {
            qWarning().noquote() << QStringLiteral("<SendMqttMsg> send refused: %1 publishes (%2 bytes) wait for the "
                                                   "broker already")
                                        .arg(m_queue.waiting())
                                        .arg(m_queue.waitingBytes());
        }
        return -1;
    }
    m_busy = true;
    if (atOnce) {
        // Nothing waited before the push and the window has room, so this takes out the very
        // publish just filed and the result holds a value.
        const std::optional<MqttSendQueue::Publish> publish = m_queue.takeNext();
        int libraryToken = 0;
        const int rc = handOver(publish->topic, publish->payload, &libraryToken);
        if (rc != MQTTASYNC_SUCCESS) {
            qCritical().noquote()
                << QStringLiteral("<SendMqttMsg> MQTTAsync_sendMessage error. token:%1, errCode:%2").arg(token).arg(rc);
            // The return value alone tells of this refusal, without failed() or drained(); the
            // flag stays up while earlier publishes are in flight.
            if (isDrained())
                m_busy = false;
            return -1;
        }
        m_queue.handed(token, libraryToken);
    }
    // waiting() counts this publish too, hence the minus one: the third in the queue is logged as
    // waiting behind 2.
    qInfo().noquote() << QStringLiteral("<SendMqttMsg> after SendMsg msgId:0, respToken:%1%2, msgContent:%3")
                             .arg(QString::number(token),
                                 atOnce ? QString() : QStringLiteral(" (waits behind %1)").arg(m_queue.waiting() - 1),
                                 maskedExcerpt(textForLog, kSentTextLogChars));
    return token;
}

// A refused publish is already out of the queue and was not handed(), so it takes no place in the
// window; the loop fails it and goes on with the next.
void MqttSendDriver::handOverWaiting(bool all)
{
    while (std::optional<MqttSendQueue::Publish> publish = m_queue.takeNext(all)) {
        int libraryToken = 0;
        const int rc = handOver(publish->topic, publish->payload, &libraryToken);
        if (rc == MQTTASYNC_SUCCESS) {
            m_queue.handed(publish->token, libraryToken);
            continue;
        }
        qCritical().noquote() << QStringLiteral("<SendMqttMsg> MQTTAsync_sendMessage error. token:%1, errCode:%2")
                                     .arg(publish->token)
                                     .arg(rc);
        emit failed(publish->token, rc, MqttCallbackBridge::errorText(rc));
    }
}

void MqttSendDriver::handOverAll()
{
    // This can put more in flight than the window allows, so hasRoom() stays false until enough
    // answers have come in.
    handOverWaiting(true);
    noteIfDrained();
}

// Bypasses m_queue: the token is not entered as in flight, so sent() and failed() do not report
// this publish and the caller has to watch for the token itself.
bool MqttSendDriver::handOverNow(const QByteArray &topic, const QByteArray &payload, int *libraryToken)
{
    return handOver(topic, payload, libraryToken) == MQTTASYNC_SUCCESS;
}

void MqttSendDriver::libraryAnswered(int libraryToken)
{
    // An answer about a publish given up with its connection was reported then.
    const int token = m_queue.finished(libraryToken);
    if (token != 0) {
        qInfo().noquote() << QStringLiteral("<SendMqttMsg> sendMsgSuccess token:%1").arg(token);
        emit sent(token);
    }
    // The place freed by finished() is filled first; only then can noteIfDrained() tell whether
    // anything is left.
    handOverWaiting(false);
    noteIfDrained();
}

void MqttSendDriver::libraryFailed(int libraryToken, int errCode, const QString &errMsg)
{
    const int token = m_queue.finished(libraryToken);
    if (token != 0) {
        qCritical().noquote()
            << QStringLiteral("<SendMqttMsg> sendMsgFailure, code:%1, msg:%2").arg(QString::number(errCode), errMsg);
        // MQTT 5 reason codes from 0x80 up are the broker's refusals, while the library's own
        // errors are negative; 135 is logged as 0x87.
        if (errCode >= MQTTREASONCODE_UNSPECIFIED_ERROR) {
            qCritical().noquote() << QStringLiteral(
                "<SendMqttMsg> the broker refused message token:%1, reason 0x%2 (%3)")
                                         .arg(token)
                                         .arg(errCode, 2, 16, QLatin1Char('0'))
                                         .arg(errMsg);
        }
        emit failed(token, errCode, errMsg);
    }
    handOverWaiting(false);
    noteIfDrained();
}

void MqttSendDriver::abandon(const QString &why)
{
    // The queue is empty before the first failed() goes out, so a slot that sends again files into
    // a fresh queue and its publish is not among these tokens.
    const QVector<int> tokens = m_queue.abandon();
    if (!tokens.isEmpty()) {
        qWarning().noquote() << QStringLiteral("<SendMqttMsg> %1 publishes not sent: %2").arg(tokens.size()).arg(why);
        const QString text = MqttCallbackBridge::errorText(MQTTASYNC_DISCONNECTED);
        for (const int token : tokens)
            emit failed(token, MQTTASYNC_DISCONNECTED, text);
    }
    noteIfDrained();
}

void MqttSendDriver::forget()
{
    m_queue.abandon();
    m_busy = false;
}

void MqttSendDriver::noteIfDrained()
{
    if (!m_busy || !isDrained())
        return;
    // Lowered before the signal: a slot that sends from within drained() raises it again, and
    // lowering it afterwards would lose the next drained().
    m_busy = false;
    emit drained();
}
