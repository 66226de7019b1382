#include "signal/MqttCallbackBridge.h"

#include "signal/MqttImSdk.h"

#include "protocol/ImMsg.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The library may still be inside a callback for a client that is being destroyed, so the
// callbacks never hold a pointer to the transport: their context is a key that is looked up
// here, under a lock that destroyClient() also takes. A key unknown here is a dead client.
struct Registry
{
    struct Entry
    {
        MqttImSdk *sdk = nullptr;
        // Topics of the last subscribe or unsubscribe requests, reported with their outcome.
        QString channelTopic;
        QString p2pTopic;
    };

    QMutex mutex;
    QHash<quintptr, Entry> entries;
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

int failureCode(const MQTTAsync_failureData *data)
{
    return data ? data->code : -1;
}

QString failureMessage(const MQTTAsync_failureData *data)
{
    return data && data->message ? QString::fromUtf8(data->message) : QString();
}

} // namespace

quintptr MqttCallbackBridge::registerClient(MqttImSdk *sdk)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const quintptr key = ++r.lastKey;
    r.entries.insert(key, Registry::Entry {sdk, QString(), QString()});
    return key;
}

void MqttCallbackBridge::unregisterClient(quintptr key)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.entries.remove(key);
}

void MqttCallbackBridge::setRequestTopics(quintptr key, const QString &channelTopic, const QString &p2pTopic)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.entries.find(key);
    if (it != r.entries.end()) {
        it->channelTopic = channelTopic;
        it->p2pTopic = p2pTopic;
    }
}

void MqttCallbackBridge::onConnectSuccess(void *context, MQTTAsync_successData *)
{
    withEntry(context, [](const Registry::Entry &e) {
        qInfo().noquote() << QStringLiteral("newmqtt:connectSuccess");
        emit e.sdk->signalLoginSuccess();
    });
}

void MqttCallbackBridge::onConnectFailure(void *context, MQTTAsync_failureData *data)
{
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withEntry(context, [&](const Registry::Entry &e) {
        qCritical().noquote() << QStringLiteral("newmqtt:connectFailure");
        emit e.sdk->signalLoginFailure(code, message);
    });
}

void MqttCallbackBridge::onDisconnectSuccess(void *context, MQTTAsync_successData *)
{
    withEntry(context, [](const Registry::Entry &e) {
        qInfo().noquote() << QStringLiteral("newmqtt:disConnectSuccess");
        emit e.sdk->signalLogoutSuccess();
    });
}

void MqttCallbackBridge::onDisconnectFailure(void *context, MQTTAsync_failureData *data)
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

void MqttCallbackBridge::onDeliveryComplete(void *context, MQTTAsync_token token)
{
    withEntry(context, [&](const Registry::Entry &e) { emit e.sdk->signalMessageDelivered(token); });
}

int MqttCallbackBridge::onMessageArrived(void *context, char *topicName, int topicLen, MQTTAsync_message *message)
{
    // A payload over the limit is dropped here, before it is copied and queued to the GUI thread.
    if (context && message && ImMsgParsing::acceptsSize(qMax(0, message->payloadlen), "MQTT")) {
        const QString topic = topicName
            ? (topicLen > 0 ? QString::fromUtf8(topicName, topicLen) : QString::fromUtf8(topicName))
            : QString();
        const QString text
            = QString::fromUtf8(static_cast<const char *>(message->payload), qMax(0, message->payloadlen));
        withEntry(context, [&](const Registry::Entry &e) {
            qInfo().noquote() << QStringLiteral("receive mqtt msg, from topic:%1").arg(topic);
            emit e.sdk->signalMessageArrived(text);
        });
    }
    // Handled in every case: a message the library keeps would be delivered again and again.
    if (message)
        MQTTAsync_freeMessage(&message);
    if (topicName)
        MQTTAsync_free(topicName);
    return 1;
}

void MqttCallbackBridge::onChannelSubscribeSuccess(void *context, MQTTAsync_successData *)
{
    withEntry(context, [](const Registry::Entry &e) { emit e.sdk->signalJoinChannelSuccess(e.channelTopic); });
}

void MqttCallbackBridge::onChannelSubscribeFailure(void *context, MQTTAsync_failureData *data)
{
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withEntry(context,
        [&](const Registry::Entry &e) { emit e.sdk->signalJoinChannelFailure(e.channelTopic, code, message); });
}

void MqttCallbackBridge::onP2pSubscribeSuccess(void *context, MQTTAsync_successData *)
{
    withEntry(context, [](const Registry::Entry &e) { emit e.sdk->signalJoinChannelSuccess(e.p2pTopic); });
}

void MqttCallbackBridge::onP2pSubscribeFailure(void *context, MQTTAsync_failureData *data)
{
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withEntry(
        context, [&](const Registry::Entry &e) { emit e.sdk->signalJoinChannelFailure(e.p2pTopic, code, message); });
}

void MqttCallbackBridge::onChannelUnsubscribeSuccess(void *context, MQTTAsync_successData *)
{
    withEntry(context, [](const Registry::Entry &e) { emit e.sdk->signalLeaveChannelSuccess(e.channelTopic); });
}

void MqttCallbackBridge::onChannelUnsubscribeFailure(void *context, MQTTAsync_failureData *data)
{
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withEntry(context,
        [&](const Registry::Entry &e) { emit e.sdk->signalLeaveChannelFailure(e.channelTopic, code, message); });
}

void MqttCallbackBridge::onP2pUnsubscribeSuccess(void *context, MQTTAsync_successData *)
{
    withEntry(context, [](const Registry::Entry &e) { emit e.sdk->signalLeaveChannelSuccess(e.p2pTopic); });
}

void MqttCallbackBridge::onP2pUnsubscribeFailure(void *context, MQTTAsync_failureData *data)
{
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withEntry(
        context, [&](const Registry::Entry &e) { emit e.sdk->signalLeaveChannelFailure(e.p2pTopic, code, message); });
}

void MqttCallbackBridge::onPublishSuccess(void *context, MQTTAsync_successData *data)
{
    const int token = data ? data->token : 0;
    withEntry(context, [&](const Registry::Entry &e) { emit e.sdk->signalSendMsgSuccess(token); });
}

void MqttCallbackBridge::onPublishFailure(void *context, MQTTAsync_failureData *data)
{
    const int token = data ? data->token : 0;
    const int code = failureCode(data);
    const QString message = failureMessage(data);
    withEntry(context, [&](const Registry::Entry &e) { emit e.sdk->signalSendMsgFailure(token, code, message); });
}
