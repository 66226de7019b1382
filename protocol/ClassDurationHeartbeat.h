// Payload of the class-duration heartbeat (630) that reports how long a user has attended a class.
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassDurationHeartbeat
{
    QString user_id;
    QString class_id;
    QString timestamp; // server-aligned epoch milliseconds, in decimal
    QString source; // "12" student, "13" teacher
    int duration = 0; // seconds attended

    PELTO_PAYLOAD_FIELDS(ClassDurationHeartbeat, field("user_id", &ClassDurationHeartbeat::user_id),
        field("class_id", &ClassDurationHeartbeat::class_id), field("timestamp", &ClassDurationHeartbeat::timestamp),
        field("source", &ClassDurationHeartbeat::source), field("duration", &ClassDurationHeartbeat::duration))
};

Q_DECLARE_METATYPE(ClassDurationHeartbeat)
