// Payload of the answer to an engine switch command (683).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ProtocolSdkSwitchReply
{
    int sdk_type = -1; // the engine kind in use: 1, 4 or 5, 0 when none
    QString class_id;
    QString uuid; // the uuid of the command answered
    int result = 0; // 0 runs on the requested engine, 1 not switched

    PELTO_PAYLOAD_FIELDS(ProtocolSdkSwitchReply, field("sdk_type", &ProtocolSdkSwitchReply::sdk_type),
        field("class_id", &ProtocolSdkSwitchReply::class_id), field("uuid", &ProtocolSdkSwitchReply::uuid),
        field("result", &ProtocolSdkSwitchReply::result))
};

Q_DECLARE_METATYPE(ProtocolSdkSwitchReply)
