// Payload of a member turning its own camera video off or on (684).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ProtocolUserVideoMuted
{
    int mute = 0; // 1 off, 0 on again
    QString class_id;

    PELTO_PAYLOAD_FIELDS(ProtocolUserVideoMuted, field("mute", &ProtocolUserVideoMuted::mute),
        field("class_id", &ProtocolUserVideoMuted::class_id))
};

Q_DECLARE_METATYPE(ProtocolUserVideoMuted)
