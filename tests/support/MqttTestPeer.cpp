#include "tests/support/MqttTestPeer.h"

#include <QMutexLocker>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <MQTTAsync.h>

namespace pelto::test {

namespace {

const auto kAnswerTimeout = std::chrono::seconds(10);

// The outcome of one request, filled on the library's thread.
struct Outcome
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ok = false;
    int code = 0;
    QString message;

    bool wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_for(lock, kAnswerTimeout, [this] { return finished; });
    }
    void finish(bool success, int failureCode, const char *failureMessage)
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        ok = success;
        code = failureCode;
        message = failureMessage ? QString::fromUtf8(failureMessage) : QString();
        done.notify_all();
    }
};

void onSuccess(void *context, MQTTAsync_successData *)
{
    static_cast<Outcome *>(context)->finish(true, 0, nullptr);
}

void onFailure(void *context, MQTTAsync_failureData *data)
{
    static_cast<Outcome *>(context)->finish(false, data ? data->code : -1, data ? data->message : nullptr);
}

// Waits for the request's answer. On a time-out the outcome is left to the library (leaked):
// its callback may still come, and the test fails anyway.
bool awaitOutcome(Outcome *outcome, int rc, QString &error, const char *what)
{
    if (rc != MQTTASYNC_SUCCESS) {
        error = QStringLiteral("%1 refused: %2").arg(QLatin1String(what)).arg(rc);
        delete outcome;
        return false;
    }
    if (!outcome->wait()) {
        error = QStringLiteral("%1: no answer").arg(QLatin1String(what));
        return false;
    }
    const bool ok = outcome->ok;
    if (!ok)
        error = QStringLiteral("%1 failed: %2 %3").arg(QLatin1String(what)).arg(outcome->code).arg(outcome->message);
    delete outcome;
    return ok;
}

} // namespace

MqttTestPeer::MqttTestPeer(const QString &clientId)
    : m_clientId(clientId)
{ }

MqttTestPeer::~MqttTestPeer()
{
    if (m_client) {
        auto handle = static_cast<MQTTAsync>(m_client);
        MQTTAsync_destroy(&handle);
        m_client = nullptr;
    }
}

bool MqttTestPeer::connectTo(const QString &uri)
{
    if (m_client) {
        auto handle = static_cast<MQTTAsync>(m_client);
        MQTTAsync_destroy(&handle);
        m_client = nullptr;
    }
    MQTTAsync handle = nullptr;
    int rc = MQTTAsync_create(
        &handle, uri.toUtf8().constData(), m_clientId.toUtf8().constData(), MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    if (rc != MQTTASYNC_SUCCESS) {
        m_error = QStringLiteral("create failed: %1").arg(rc);
        return false;
    }
    m_client = handle;
    MQTTAsync_setCallbacks(handle, this, &MqttTestPeer::onConnectionLost, &MqttTestPeer::onMessageArrived, nullptr);

    auto *outcome = new Outcome;
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.keepAliveInterval = 60;
    options.cleansession = 1;
    options.connectTimeout = 10;
    options.onSuccess = &onSuccess;
    options.onFailure = &onFailure;
    options.context = outcome;
    {
        QMutexLocker lock(&m_mutex);
        m_lost = false;
    }
    return awaitOutcome(outcome, MQTTAsync_connect(handle, &options), m_error, "connect");
}

bool MqttTestPeer::subscribe(const QString &topic, int qos)
{
    auto *outcome = new Outcome;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &onSuccess;
    options.onFailure = &onFailure;
    options.context = outcome;
    const int rc = MQTTAsync_subscribe(static_cast<MQTTAsync>(m_client), topic.toUtf8().constData(), qos, &options);
    return awaitOutcome(outcome, rc, m_error, "subscribe");
}

bool MqttTestPeer::publish(const QString &topic, const QByteArray &payload, int qos)
{
    auto *outcome = new Outcome;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &onSuccess;
    options.onFailure = &onFailure;
    options.context = outcome;
    QByteArray body = payload;
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.payload = body.data();
    message.payloadlen = body.size();
    message.qos = qos;
    message.retained = 0;
    const int rc
        = MQTTAsync_sendMessage(static_cast<MQTTAsync>(m_client), topic.toUtf8().constData(), &message, &options);
    return awaitOutcome(outcome, rc, m_error, "publish");
}

void MqttTestPeer::disconnectFrom()
{
    if (!m_client)
        return;
    auto *outcome = new Outcome;
    MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
    options.timeout = 1000;
    options.onSuccess = &onSuccess;
    options.onFailure = &onFailure;
    options.context = outcome;
    awaitOutcome(outcome, MQTTAsync_disconnect(static_cast<MQTTAsync>(m_client), &options), m_error, "disconnect");
}

QList<MqttTestPeer::Message> MqttTestPeer::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QList<MqttTestPeer::Message> MqttTestPeer::messagesOn(const QString &topic) const
{
    QList<Message> result;
    for (const Message &m : messages()) {
        if (m.topic == topic)
            result.append(m);
    }
    return result;
}

void MqttTestPeer::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

bool MqttTestPeer::connectionLost() const
{
    QMutexLocker lock(&m_mutex);
    return m_lost;
}

int MqttTestPeer::onMessageArrived(void *context, char *topicName, int topicLen, void *raw)
{
    auto *self = static_cast<MqttTestPeer *>(context);
    auto *message = static_cast<MQTTAsync_message *>(raw);
    Message copy;
    copy.topic = topicLen > 0 ? QString::fromUtf8(topicName, topicLen) : QString::fromUtf8(topicName);
    copy.payload = QByteArray(static_cast<const char *>(message->payload), message->payloadlen);
    copy.qos = message->qos;
    copy.retained = message->retained != 0;
    {
        QMutexLocker lock(&self->m_mutex);
        self->m_messages.append(copy);
    }
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topicName);
    return 1;
}

void MqttTestPeer::onConnectionLost(void *context, char *)
{
    auto *self = static_cast<MqttTestPeer *>(context);
    QMutexLocker lock(&self->m_mutex);
    self->m_lost = true;
}

} // namespace pelto::test
