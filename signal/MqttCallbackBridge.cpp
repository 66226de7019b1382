#include "signal/MqttCallbackBridge.h"

#include "signal/MqttBroker.h"
#include "signal/MqttImSdk.h"

#include "platform/os/TcpNoDelay.h"
#include "protocol/ImMsg.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

namespace {

// The port of the address the client library reports, which may come without its scheme
// ("127.0.0.1:1883", "ssl://host:8883", "ws://host:80/mqtt"); 0 when there is none.
quint16 uriPort(const char *uri)
{
    const QByteArray text = MqttBroker::authorityOf(QByteArray(uri));
    const int colon = text.lastIndexOf(':');
    if (colon < 0 || text.endsWith(']'))
        return 0;
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : 0;
}

// The library may still be inside a callback for a client that is being destroyed, so the
// callbacks never hold a pointer to the transport: their context is a key that is looked up
// here, under a lock that destroyClient() also takes. A key unknown here is a dead client.
// Arrivals are the exception: they are read (parsed) as they are queued, which must not hold the
// lock every client's callbacks share, so an arrival marks its client busy instead, and the
// client's unregistration waits until no arrival is under way.
struct Registry
{
    struct Entry
    {
        MqttImSdk *sdk = nullptr;
        int arrivals = 0; // under way outside the lock
    };
    // A subscribe or unsubscribe in flight: its client and the topic it asked for.
    struct Request
    {
        quintptr client = 0;
        QString topic;
    };

    QMutex mutex;
    QWaitCondition arrivalsDone;
    QHash<quintptr, Entry> entries;
    QHash<quintptr, Request> requests;
    // Clients and requests draw keys from one counter, so a context is never both.
    quintptr lastKey = 0;
};

Registry &registry()
{
    // Never destroyed: a library thread may look a key up while the process exits.
    static auto *instance = new Registry;
    return *instance;
}

// Runs fn with the live entry of the context, under the registry lock; emitting a queued signal
// there only posts an event, so the transport cannot be deleted half-way.
template<typename Fn> void withEntry(void *context, Fn &&fn)
{
    if (!context)
        return;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.entries.constFind(reinterpret_cast<quintptr>(context));
    if (it != r.entries.constEnd() && it->sdk)
        fn(*it);
}

// Runs fn with the live entry of the request's client and the request's topic; the request is used up.
template<typename Fn> void withRequest(void *context, Fn &&fn)
{
    if (!context)
        return;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const Registry::Request request = r.requests.take(reinterpret_cast<quintptr>(context));
    const auto it = r.entries.constFind(request.client);
    if (request.client && it != r.entries.constEnd() && it->sdk)
        fn(*it, request.topic);
}

// The transport of the context, kept from going until endArrival(); null for a dead client.
MqttImSdk *beginArrival(void *context)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.entries.find(reinterpret_cast<quintptr>(context));
    if (it == r.entries.end() || !it->sdk)
        return nullptr;
    ++it->arrivals;
    return it->sdk;
}

void endArrival(void *context)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.entries.find(reinterpret_cast<quintptr>(context));
    if (it != r.entries.end() && --it->arrivals == 0)
        r.arrivalsDone.wakeAll();
}

// Whether the broker's acknowledgement refuses the request (MQTT 5 reason codes from 0x80 on).
bool isRefusal(int reasonCode)
{
    return reasonCode >= MQTTREASONCODE_UNSPECIFIED_ERROR;
}

QString reasonText(int reasonCode)
{
    const char *text = MQTTReasonCode_toString(static_cast<enum MQTTReasonCodes>(reasonCode));
    return text ? QString::fromUtf8(text) : QString();
}

int failureCode(const MQTTAsync_failureData5 *data)
{
    if (!data)
        return -1;
    // A refused connect carries the broker's reason in the library's code; a refused publish, subscribe or
    // unsubscribe (the acknowledgement's reason) in the reason code, the library's code left 0.
    if (isRefusal(data->reasonCode))
        return data->reasonCode;
    return data->code;
}

QString failureMessage(const MQTTAsync_failureData5 *data)
{
    if (data && data->message)
        return QString::fromUtf8(data->message);
    // A broker's refusal comes without a text: its reason's name stands for it.
    return data && isRefusal(failureCode(data)) ? reasonText(failureCode(data)) : QString();
}

} // namespace

quintptr MqttCallbackBridge::registerClient(MqttImSdk *sdk)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const quintptr key = ++r.lastKey;
    r.entries.insert(key, Registry::Entry {sdk});
    return key;
}

void MqttCallbackBridge::unregisterClient(quintptr key)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    auto entry = r.entries.find(key);
    if (entry != r.entries.end()) {
        // No callback starts any more; an arrival being queued ends first (queueing waits for nothing of this
        // thread's).
        entry->sdk = nullptr;
        while (entry != r.entries.end() && entry->arrivals > 0) {
            r.arrivalsDone.wait(&r.mutex);
            // Registrations meanwhile may have moved the entry.
            entry = r.entries.find(key);
        }
        if (entry != r.entries.end())
            r.entries.erase(entry);
    }
    for (auto it = r.requests.begin(); it != r.requests.end();) {
        if (it->client == key)
            it = r.requests.erase(it);
        else
            ++it;
    }
}

void *MqttCallbackBridge::requestContext(quintptr key, const QString &topic)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const quintptr requestKey = ++r.lastKey;
    r.requests.insert(requestKey, Registry::Request {key, topic});
    return reinterpret_cast<void *>(requestKey);
}

QString MqttCallbackBridge::errorText(int code)
{
    const char *text = MQTTAsync_strerror(code);
    return text ? QString::fromUtf8(text) : QString();
}

void MqttCallbackBridge::dropRequest(void *context)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.requests.remove(reinterpret_cast<quintptr>(context));
}

void MqttCallbackBridge::onConnectSuccess(void *context, MQTTAsync_successData5 *data)
{
    // The client library leaves Nagle's delay on: each publish that follows an acknowledgement would
    // wait for the broker's delayed acknowledgement.
    if (data != nullptr && data->alt.connect.serverURI != nullptr) {
        const quint16 port = uriPort(data->alt.connect.serverURI);
        if (port != 0)
            platform::setNoDelayOnConnectionsTo(port);
    }
    withEntry(context, [](const Registry::Entry &e) {
        qInfo().noquote() << QStringLiteral("newmqtt:connectSuccess");
        emit e.sdk->signalLoginSuccess();
    });
}

void MqttCallbackBridge::onConnectFailure(void *context, MQTTAsync_failureData5 *data)
{
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withEntry(context, [&](const Registry::Entry &e) {
        qCritical().noquote() << QStringLiteral("newmqtt:connectFailure");
        emit e.sdk->signalLoginFailure(code, message);
    });
}

void MqttCallbackBridge::onDisconnectSuccess(void *context, MQTTAsync_successData5 *)
{
    withEntry(context, [](const Registry::Entry &e) {
        qInfo().noquote() << QStringLiteral("newmqtt:disConnectSuccess");
        emit e.sdk->signalLogoutSuccess();
    });
}

void MqttCallbackBridge::onDisconnectFailure(void *context, MQTTAsync_failureData5 *data)
{
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withEntry(context, [&](const Registry::Entry &e) {
        qInfo().noquote() << QStringLiteral("newmqtt:disConnectFailure");
        emit e.sdk->signalLogoutFailure(code, message);
    });
}

void MqttCallbackBridge::onConnectionLost(void *context, char *cause)
{
    const QString text = cause ? QString::fromUtf8(cause) : QString();
    withEntry(context, [&](const Registry::Entry &e) {
        qCritical().noquote() << QStringLiteral("newmqtt:connectionLost");
        emit e.sdk->signalConnectionLost(text);
    });
}

void MqttCallbackBridge::onDisconnected(void *context, MQTTProperties *, enum MQTTReasonCodes reasonCode)
{
    withEntry(context, [&](const Registry::Entry &e) {
        qCritical().noquote() << QStringLiteral("newmqtt:disconnected by the broker, reason %1").arg(int(reasonCode));
        emit e.sdk->signalDisconnected(int(reasonCode));
    });
}

void MqttCallbackBridge::onDeliveryComplete(void *context, MQTTAsync_token token)
{
    withEntry(context, [&](const Registry::Entry &e) { emit e.sdk->signalMessageDelivered(token); });
}

int MqttCallbackBridge::onMessageArrived(void *context, char *topicName, int topicLen, MQTTAsync_message *message)
{
    // A payload over the limit is dropped here, before it is copied and queued to the GUI thread; the inbox
    // counts it, so a flood of them writes one line a turn, not one each.
    if (context && message && message->payloadlen > ImMsgParsing::kMaxMessageSize) {
        withEntry(context, [](const Registry::Entry &e) { e.sdk->countOversizedArrival(); });
    } else if (context && message) {
        const QString topic = topicName
            ? (topicLen > 0 ? QString::fromUtf8(topicName, topicLen) : QString::fromUtf8(topicName))
            : QString();
        const QString text
            = QString::fromUtf8(static_cast<const char *>(message->payload), qMax(0, message->payloadlen));
        // The topic line is written on the GUI thread, where a flood of them is summarised. Queueing parses the
        // text: done outside the registry's lock, so that no other client's callback, and no registration, waits
        // for it. The library calls this for one client at a time, so arrivals keep their order.
        if (MqttImSdk *sdk = beginArrival(context)) {
            sdk->queueArrival(topic, text);
            endArrival(context);
        }
    }
    // Handled in every case: a message the library keeps would be delivered again and again.
    if (message)
        MQTTAsync_freeMessage(&message);
    if (topicName)
        MQTTAsync_free(topicName);
    return 1;
}

void MqttCallbackBridge::onChannelSubscribeSuccess(void *context, MQTTAsync_successData5 *)
{
    withRequest(
        context, [](const Registry::Entry &e, const QString &topic) { emit e.sdk->signalJoinChannelSuccess(topic); });
}

void MqttCallbackBridge::onChannelSubscribeFailure(void *context, MQTTAsync_failureData5 *data)
{
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withRequest(context, [&](const Registry::Entry &e, const QString &topic) {
        emit e.sdk->signalJoinChannelFailure(topic, code, message);
    });
}

// The peer topic reports as the class channel does: each request's context names its own topic.
void MqttCallbackBridge::onP2pSubscribeSuccess(void *context, MQTTAsync_successData5 *data)
{
    onChannelSubscribeSuccess(context, data);
}

void MqttCallbackBridge::onP2pSubscribeFailure(void *context, MQTTAsync_failureData5 *data)
{
    onChannelSubscribeFailure(context, data);
}

void MqttCallbackBridge::onChannelUnsubscribeSuccess(void *context, MQTTAsync_successData5 *)
{
    withRequest(
        context, [](const Registry::Entry &e, const QString &topic) { emit e.sdk->signalLeaveChannelSuccess(topic); });
}

void MqttCallbackBridge::onChannelUnsubscribeFailure(void *context, MQTTAsync_failureData5 *data)
{
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withRequest(context, [&](const Registry::Entry &e, const QString &topic) {
        emit e.sdk->signalLeaveChannelFailure(topic, code, message);
    });
}

void MqttCallbackBridge::onP2pUnsubscribeSuccess(void *context, MQTTAsync_successData5 *data)
{
    onChannelUnsubscribeSuccess(context, data);
}

void MqttCallbackBridge::onP2pUnsubscribeFailure(void *context, MQTTAsync_failureData5 *data)
{
    onChannelUnsubscribeFailure(context, data);
}

void MqttCallbackBridge::onPublishSuccess(void *context, MQTTAsync_successData5 *data)
{
    const int token = data ? data->token : 0;
    // The library reports a PUBACK that refuses the message as a failure; should one come here all the same, the
    // message did not go.
    if (data && isRefusal(data->reasonCode)) {
        const int reason = data->reasonCode;
        withEntry(context,
            [&](const Registry::Entry &e) { emit e.sdk->signalSendMsgFailure(token, reason, reasonText(reason)); });
        return;
    }
    withEntry(context, [&](const Registry::Entry &e) { emit e.sdk->signalSendMsgSuccess(token); });
}

void MqttCallbackBridge::onPublishFailure(void *context, MQTTAsync_failureData5 *data)
{
    const int token = data ? data->token : 0;
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withEntry(context, [&](const Registry::Entry &e) { emit e.sdk->signalSendMsgFailure(token, code, message); });
}
