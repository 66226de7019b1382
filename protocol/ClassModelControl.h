// Payload of a class mode switch (410).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassModelControl
{
    int type = 0; // 0 normal class ("ClassMode"), 1 award mode ("PrizeMode")
    QString classid;

    PELTO_PAYLOAD_FIELDS(
        ClassModelControl, field("type", &ClassModelControl::type), field("classid", &ClassModelControl::classid))
};

Q_DECLARE_METATYPE(ClassModelControl)
