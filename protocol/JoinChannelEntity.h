// Payload of the presence messages: joined the class topic (111) and the reply to it (113).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct JoinChannelEntity
{
    QString classid;
    int supportAnimation = 0;
    int award_version = 2; // peers that send none speak award version 2

    PELTO_PAYLOAD_FIELDS(JoinChannelEntity, field("classid", &JoinChannelEntity::classid),
        field("supportAnimation", &JoinChannelEntity::supportAnimation),
        field("award_version", &JoinChannelEntity::award_version))
};

Q_DECLARE_METATYPE(JoinChannelEntity)
