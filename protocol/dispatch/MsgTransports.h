// The send operations of the three signalling transports, as the dispatcher calls them; tests put doubles here.
#pragma once

#include <QString>

class MsgTransports
{
public:
    virtual ~MsgTransports() = default;

    virtual void rtmSendChannelMessage(const QString &text) = 0;
    virtual void rtmSendPeerMessage(const QString &peerId, const QString &text) = 0;
    virtual void imSendChannelMessage(const QString &text, const QString &extra) = 0;
    virtual void imSendC2CMessage(const QString &text, const QString &peerId, int conversationType, const QString &work)
        = 0;
    // The MQTT sends answer the send token, or -1 when the transport refuses the send.
    virtual int mqttSendChannelMsg(const QString &text) = 0;
    virtual int mqttSendPeerMsg(const QString &dstUid, const QString &text) = 0;
    virtual int mqttSendServerMsg(const QString &text) = 0;
    virtual int mqttSendRtcChangeMsg(const QString &text) = 0;
    // Messages sent and still waiting for their turn to go out.
    virtual int waitingSends() const { return 0; }
    // Whether what is sent for the class now can reach it: the class's topics are joined.
    virtual bool classJoined() const { return true; }
};

// The program's transports: the RTM, IM and MQTT singletons.
class SingletonMsgTransports final : public MsgTransports
{
public:
    void rtmSendChannelMessage(const QString &text) override;
    void rtmSendPeerMessage(const QString &peerId, const QString &text) override;
    void imSendChannelMessage(const QString &text, const QString &extra) override;
    void imSendC2CMessage(
        const QString &text, const QString &peerId, int conversationType, const QString &work) override;
    int mqttSendChannelMsg(const QString &text) override;
    int mqttSendPeerMsg(const QString &dstUid, const QString &text) override;
    int mqttSendServerMsg(const QString &text) override;
    int mqttSendRtcChangeMsg(const QString &text) override;
    int waitingSends() const override;
    bool classJoined() const override;
};
