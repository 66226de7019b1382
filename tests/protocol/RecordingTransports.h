// Transport doubles of the dispatcher tests, and the peer message texts they share.
#pragma once

#include "protocol/dispatch/MsgTransports.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace pelto::test {

// Records every transport send as "transport|destination|text", in call order. With forward set, each call is
// also handed to the program's transports.
class RecordingTransports final : public MsgTransports
{
public:
    struct Calls
    {
        QStringList entries;
        int mqttResult = 17;
    };

    explicit RecordingTransports(std::shared_ptr<Calls> calls, bool forward = false);

    void rtmSendChannelMessage(const QString &text) override;
    void rtmSendPeerMessage(const QString &peerId, const QString &text) override;
    void imSendChannelMessage(const QString &text, const QString &extra) override;
    void imSendC2CMessage(
        const QString &text, const QString &peerId, int conversationType, const QString &work) override;
    int mqttSendChannelMsg(const QString &text) override;
    int mqttSendPeerMsg(const QString &dstUid, const QString &text) override;
    int mqttSendServerMsg(const QString &text) override;
    int mqttSendRtcChangeMsg(const QString &text) override;

private:
    int mqtt(const QString &entry, int forwarded);

    std::shared_ptr<Calls> m_calls;
    std::unique_ptr<SingletonMsgTransports> m_forward;
};

// A message as another member's program would send it.
QString peerMessage(
    int type, const QString &sender, const QString &uuid, const QJsonObject &data = {}, int capability = 0);

} // namespace pelto::test
