/*
 * Passes each send on to its transport's singleton and hands MQTT's token back unchanged. The two
 * state queries look only for an MQTT singleton that exists already, so that asking about the
 * state does not bring the transport to life.
 */
#include "protocol/dispatch/MsgTransports.h"

#include "core/Singleton.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"

void SingletonMsgTransports::rtmSendChannelMessage(const QString &text)
{
    AgoraIMRtmMgr::instance()->sendChannelMessage(text);
}

void SingletonMsgTransports::rtmSendPeerMessage(const QString &peerId, const QString &text)
{
    AgoraIMRtmMgr::instance()->sendPeerMessage(peerId, text);
}

void SingletonMsgTransports::imSendChannelMessage(const QString &text, const QString &extra)
{
    TencentIMSdk::instance()->sendChannelMessage(text, extra);
}

void SingletonMsgTransports::imSendC2CMessage(
    const QString &text, const QString &peerId, int conversationType, const QString &work)
{
    TencentIMSdk::instance()->sendC2CMessage(text, peerId, conversationType, work);
}

int SingletonMsgTransports::mqttSendChannelMsg(const QString &text)
{
    return MqttImSdk::instance()->sendChannelMsg(text);
}

int SingletonMsgTransports::mqttSendPeerMsg(const QString &dstUid, const QString &text)
{
    return MqttImSdk::instance()->sendPeerMsg(dstUid, text);
}

int SingletonMsgTransports::mqttSendServerMsg(const QString &text)
{
    return MqttImSdk::instance()->sendServerMsg(text);
}

int SingletonMsgTransports::mqttSendRtcChangeMsg(const QString &text)
{
    return MqttImSdk::instance()->sendRtcChangeMsg(text);
}

// With no MQTT singleton there are no topics to wait for, so the answer is true, the same as the
// base class gives.
bool SingletonMsgTransports::classJoined() const
{
    const MqttImSdk *mqtt = Singleton<MqttImSdk>::existing();
    return mqtt == nullptr || mqtt->inClass();
}

// Without an MQTT singleton nothing can be queued, hence 0. Like classJoined, this must cope with
// a null pointer, which the sends above do not expect.
int SingletonMsgTransports::waitingSends() const
{
    const MqttImSdk *mqtt = Singleton<MqttImSdk>::existing();
    return mqtt ? mqtt->waitingPublishes() : 0;
}
