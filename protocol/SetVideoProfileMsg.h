// Payload that sets one member's video profile (606).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct SetVideoProfileMsg
{
    QString classid;
    QString uid; // the member addressed
    int video_profile = 0; // the profile number to apply

    PELTO_PAYLOAD_FIELDS(SetVideoProfileMsg, field("classid", &SetVideoProfileMsg::classid),
        field("uid", &SetVideoProfileMsg::uid), field("video_profile", &SetVideoProfileMsg::video_profile))
};

Q_DECLARE_METATYPE(SetVideoProfileMsg)
