// Payload of a praise for one student (403).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct EncourageMessage
{
    QString classid;
    int type = 0; // always 1
    QString uid; // the praised student
    QString animation; // sent empty
    QString name; // the praised student's name
    int score = 0; // always 0; no receiver reads it

    PELTO_PAYLOAD_FIELDS(EncourageMessage, field("classid", &EncourageMessage::classid),
        field("type", &EncourageMessage::type), field("uid", &EncourageMessage::uid),
        field("animation", &EncourageMessage::animation), field("name", &EncourageMessage::name),
        field("score", &EncourageMessage::score))
};

Q_DECLARE_METATYPE(EncourageMessage)
