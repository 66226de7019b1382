// Transports for the fuzz targets: the dispatcher answers some messages, and nothing may leave the process.
#pragma once

#include "protocol/dispatch/MsgTransports.h"

namespace pelto::fuzz {

class DroppingTransports final : public MsgTransports
{
public:
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &) override { return 1; }
    int mqttSendPeerMsg(const QString &, const QString &) override { return 1; }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }
};

} // namespace pelto::fuzz
