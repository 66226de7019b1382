// The Paho callbacks of the MQTT transport: they run on the library's threads and only hand data over.
#pragma once

#include <QString>

#include <MQTTAsync.h>

class MqttImSdk;

// Only the transport's sources include this header, so that the library's header stays out of
// the transport's own. Each callback copies the library data into Qt values and emits one
// first-stage signal of the transport, which Qt queues to the GUI thread; arrivals go to the
// transport's bounded inbox instead.
class MqttCallbackBridge
{
public:
    // The context to give the library for a new client; callbacks with it reach sdk until
    // unregisterClient(), also when the library is still inside a callback at that moment.
    static quintptr registerClient(MqttImSdk *sdk);
    static void unregisterClient(quintptr key);
    // The context for one subscribe or unsubscribe request of the client: its outcome reports this
    // topic, whatever requests follow. dropRequest() forgets one the library refused at once.
    static void *requestContext(quintptr key, const QString &topic);
    static void dropRequest(void *context);
    // The library's text for one of its return codes; empty for a code it does not know.
    static QString errorText(int code);

    // The client speaks MQTT 5, whose requests report through the "5" kind of outcome callbacks.
    static void onConnectSuccess(void *context, MQTTAsync_successData5 *data);
    static void onConnectFailure(void *context, MQTTAsync_failureData5 *data);
    static void onDisconnectSuccess(void *context, MQTTAsync_successData5 *);
    static void onDisconnectFailure(void *context, MQTTAsync_failureData5 *data);
    static void onConnectionLost(void *context, char *cause);
    // The broker ended the connection with a DISCONNECT of its own (MQTT 5), giving its reason.
    static void onDisconnected(void *context, MQTTProperties *properties, enum MQTTReasonCodes reasonCode);
    static void onDeliveryComplete(void *context, MQTTAsync_token token);
    static int onMessageArrived(void *context, char *topicName, int topicLen, MQTTAsync_message *message);
    static void onChannelSubscribeSuccess(void *context, MQTTAsync_successData5 *);
    static void onChannelSubscribeFailure(void *context, MQTTAsync_failureData5 *data);
    static void onP2pSubscribeSuccess(void *context, MQTTAsync_successData5 *);
    static void onP2pSubscribeFailure(void *context, MQTTAsync_failureData5 *data);
    static void onChannelUnsubscribeSuccess(void *context, MQTTAsync_successData5 *);
    static void onChannelUnsubscribeFailure(void *context, MQTTAsync_failureData5 *data);
    static void onP2pUnsubscribeSuccess(void *context, MQTTAsync_successData5 *);
    static void onP2pUnsubscribeFailure(void *context, MQTTAsync_failureData5 *data);
    static void onPublishSuccess(void *context, MQTTAsync_successData5 *data);
    static void onPublishFailure(void *context, MQTTAsync_failureData5 *data);
};
