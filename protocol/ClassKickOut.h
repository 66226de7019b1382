// Payload that removes the receiving user from a class (130); only the service sends it.
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassKickOut
{
    QString class_id; // the class the user is removed from

    PELTO_PAYLOAD_FIELDS(ClassKickOut, field("class_id", &ClassKickOut::class_id))
};

Q_DECLARE_METATYPE(ClassKickOut)
