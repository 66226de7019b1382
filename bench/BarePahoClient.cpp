/*
 * Wraps a Paho asynchronous handle as an MQTT client whose connect and subscribe block until an
 * answer comes. Paho's callbacks settle a promise that the calling thread waits on. Publishing
 * returns at once, and its counted form tallies the answers later. Received messages reach the
 * handler on Paho's thread. connectTo must come first, since it makes the handle that the other
 * calls use.
 */
#include "bench/BarePahoClient.h"

#include <MQTTAsync.h>

#include <chrono>
#include <future>

namespace {

struct Waiter
{
    std::promise<bool> done;
};

void onSuccess(void *context, MQTTAsync_successData *)
{
    static_cast<Waiter *>(context)->done.set_value(true);
}

void onFailure(void *context, MQTTAsync_failureData *)
{
    static_cast<Waiter *>(context)->done.set_value(false);
}

// False means a reported failure or no answer within 10 seconds; the wait is tested first because
// get() would block on an unsettled promise. A promise gives out its future once, so each request
// needs a Waiter of its own.
bool await(Waiter &waiter)
{
    auto future = waiter.done.get_future();
    return future.wait_for(std::chrono::seconds(10)) == std::future_status::ready && future.get();
}

} // namespace

BarePahoClient::BarePahoClient(const QString &clientId)
    : m_clientId(clientId.toUtf8())
{ }

BarePahoClient::~BarePahoClient()
{
    if (!m_handle)
        return;
    MQTTAsync handle = m_handle;
    MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
    options.timeout = 1000;
    MQTTAsync_disconnect(handle, &options);
    MQTTAsync_destroy(&handle);
}

int BarePahoClient::onMessage(void *context, char *topicName, int topicLen, void *message)
{
    auto *self = static_cast<BarePahoClient *>(context);
    auto *m = static_cast<MQTTAsync_message *>(message);
    // Paho passes length 0 for a plain C string; a positive length keeps NUL bytes inside the
    // topic.
    const QByteArray topic = topicLen > 0 ? QByteArray(topicName, topicLen) : QByteArray(topicName);
    const QByteArray payload(static_cast<const char *>(m->payload), m->payloadlen);
    if (self->m_handler)
        self->m_handler(topic, payload);
    // Topic and payload were copied above, so Paho's buffers can go once the handler returns.
    MQTTAsync_freeMessage(&m);
    MQTTAsync_free(topicName);
    // Nonzero tells Paho the message is taken; zero would have it delivered again.
    return 1;
}

bool BarePahoClient::connectTo(const QString &uri)
{
    MQTTAsync handle = nullptr;
    MQTTAsync_createOptions create = MQTTAsync_createOptions_initializer;
    if (m_window > 0)
        create.maxBufferedMessages = 1024;
    if (MQTTAsync_createWithOptions(
            &handle, uri.toUtf8().constData(), m_clientId.constData(), MQTTCLIENT_PERSISTENCE_NONE, nullptr, &create)
        != MQTTASYNC_SUCCESS)
        return false;
    // Stored before connecting, so the destructor also frees a handle whose connection failed.
    m_handle = handle;
    // Paho wants its callbacks set before the connect.
    MQTTAsync_setCallbacks(
        handle, this, nullptr,
        [](void *context, char *topicName, int topicLen, MQTTAsync_message *message) {
            return onMessage(context, topicName, topicLen, message);
        },
        nullptr);
    Waiter waiter;
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.keepAliveInterval = 20;
    options.cleansession = 1;
    if (!m_userName.isEmpty()) {
        options.username = m_userName.constData();
        options.password = m_password.constData();
    }
    if (m_window > 0)
        options.maxInflight = m_window;
    options.onSuccess = &onSuccess;
    options.onFailure = &onFailure;
    options.context = &waiter;
    if (MQTTAsync_connect(handle, &options) != MQTTASYNC_SUCCESS)
        return false;
    return await(waiter);
}

bool BarePahoClient::subscribe(const QString &topic, int qos)
{
    Waiter waiter;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &onSuccess;
    options.onFailure = &onFailure;
    options.context = &waiter;
    if (MQTTAsync_subscribe(m_handle, topic.toUtf8().constData(), qos, &options) != MQTTASYNC_SUCCESS)
        return false;
    return await(waiter);
}

namespace {

bool sendMessage(
    void *handle, const QByteArray &topic, const QByteArray &payload, int qos, MQTTAsync_responseOptions &options)
{
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.payload = const_cast<char *>(payload.constData());
    message.payloadlen = payload.size();
    message.qos = qos;
    return MQTTAsync_sendMessage(handle, topic.constData(), &message, &options) == MQTTASYNC_SUCCESS;
}

} // namespace

// True means that Paho accepted the message, not that it was delivered.
bool BarePahoClient::publish(const QByteArray &topic, const QByteArray &payload, int qos)
{
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    return sendMessage(m_handle, topic, payload, qos, options);
}

// Success and failure both raise m_answered: 8 delivered and 2 failed messages add 10.
bool BarePahoClient::publishCounted(const QByteArray &topic, const QByteArray &payload, int qos)
{
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.context = this;
    options.onSuccess
        = [](void *context, MQTTAsync_successData *) { ++static_cast<BarePahoClient *>(context)->m_answered; };
    options.onFailure
        = [](void *context, MQTTAsync_failureData *) { ++static_cast<BarePahoClient *>(context)->m_answered; };
    return sendMessage(m_handle, topic, payload, qos, options);
}
