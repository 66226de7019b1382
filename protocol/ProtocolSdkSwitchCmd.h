// Payload of the command that moves the class to another real-time engine (682).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ProtocolSdkSwitchCmd
{
    int sdk_type = -1; // 1, 4 or 5; any other value names no valid engine
    QString class_id;
    QString uuid; // id of this command, echoed in the reply
    QString class_begin_time;

    PELTO_PAYLOAD_FIELDS(ProtocolSdkSwitchCmd, field("sdk_type", &ProtocolSdkSwitchCmd::sdk_type),
        field("class_id", &ProtocolSdkSwitchCmd::class_id), field("uuid", &ProtocolSdkSwitchCmd::uuid),
        field("class_begin_time", &ProtocolSdkSwitchCmd::class_begin_time))
};

Q_DECLARE_METATYPE(ProtocolSdkSwitchCmd)
