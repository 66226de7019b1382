// An MQTT message as the library delivers it: the arrival callback on the library's side, the
// transport's presence handling and the dispatcher behind it. The first byte gives the topic's
// length (low 7 bits) and whether the library passes that length or a terminated topic (high bit);
// the topic follows, the rest is the payload.
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/StudentCurrentUser.h"
#include "signal/MqttCallbackBridge.h"
#include "signal/MqttImSdk.h"
#include "tests/fuzz/DroppingTransports.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <memory>

#include <MQTTAsync.h>

namespace {

quintptr s_context = 0;

void setUp()
{
    pelto::fuzz::initOnce();
    registerProtocolMetaTypes();
    StudentUserInfo me;
    me.id = QStringLiteral("42");
    StudentCurrentUser::instance()->setUserInfo(me);
    // The library sets up its own heap on the first client; the messages below come from it, as
    // they do in a real delivery. This client never connects.
    static MQTTAsync unused = nullptr;
    if (MQTTAsync_create(&unused, "tcp://127.0.0.1:1", "fuzz", MQTTCLIENT_PERSISTENCE_NONE, nullptr)
        != MQTTASYNC_SUCCESS)
        pelto::fuzz::fail("the MQTT library did not start");
    s_context = MqttCallbackBridge::registerClient(MqttImSdk::instance());
}

// Library-owned copies, freed by the callback as the library expects.
char *libraryText(const uint8_t *data, size_t size)
{
    auto *text = static_cast<char *>(MQTTAsync_malloc(size + 1));
    if (size)
        std::memcpy(text, data, size);
    text[size] = '\0';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setUp(), true);
    Q_UNUSED(ready)
    if (size < 1)
        return 0;
    const size_t topicSize = qMin<size_t>(data[0] & 0x7f, size - 1);
    const bool terminatedTopic = data[0] & 0x80;
    const uint8_t *topic = data + 1;
    const uint8_t *payload = topic + topicSize;
    const size_t payloadSize = size - 1 - topicSize;

    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    hub->setTransportsForTesting(std::make_unique<pelto::fuzz::DroppingTransports>());
    hub->setClassMembers(QStringLiteral("880021"), QStringLiteral("7"), {QStringLiteral("7"), QStringLiteral("42")});

    auto *message = static_cast<MQTTAsync_message *>(MQTTAsync_malloc(sizeof(MQTTAsync_message)));
    const MQTTAsync_message initial = MQTTAsync_message_initializer;
    *message = initial;
    message->payloadlen = int(payloadSize);
    message->payload = libraryText(payload, payloadSize);
    MqttCallbackBridge::onMessageArrived(reinterpret_cast<void *>(s_context), libraryText(topic, topicSize),
        terminatedTopic ? 0 : int(topicSize), message);
    pelto::fuzz::drainEvents();

    Singleton<SendAndReceiveMsg>::destroy();
    return 0;
}
