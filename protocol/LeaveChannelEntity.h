// Payload of the presence message that says a member left the class topic (112, also the MQTT last will).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QString>

struct LeaveChannelEntity
{
    QString classid;

    PELTO_PAYLOAD_FIELDS(LeaveChannelEntity, field("classid", &LeaveChannelEntity::classid))
};
