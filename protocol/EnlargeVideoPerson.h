// Payload that enlarges the teacher's video or returns it (411).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct EnlargeVideoPerson
{
    QString class_id;
    int zoom_in = 0; // 1 enlarged, 0 normal size

    PELTO_PAYLOAD_FIELDS(EnlargeVideoPerson, field("class_id", &EnlargeVideoPerson::class_id),
        field("zoom_in", &EnlargeVideoPerson::zoom_in))
};

Q_DECLARE_METATYPE(EnlargeVideoPerson)
