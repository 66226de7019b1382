// Payload asking one member for its device lists (603).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct RequestDeivceInfo
{
    QString classid;
    QString uid; // the member whose devices are asked for

    PELTO_PAYLOAD_FIELDS(
        RequestDeivceInfo, field("classid", &RequestDeivceInfo::classid), field("uid", &RequestDeivceInfo::uid))
};

Q_DECLARE_METATYPE(RequestDeivceInfo)
