// Payload of a chat picture to the whole class (2); only received by this program.
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ImageMessage
{
    QString nickname;
    QString classid;
    QString type; // file suffix such as ".png"
    QString url;
    QString md5; // kept as read; unused here
    QString backurl; // kept as read; unused here
    QString to; // kept as read; unused here

    PELTO_PAYLOAD_FIELDS(ImageMessage, field("nickname", &ImageMessage::nickname),
        field("classid", &ImageMessage::classid), field("type", &ImageMessage::type), field("url", &ImageMessage::url),
        field("md5", &ImageMessage::md5), field("backurl", &ImageMessage::backurl), field("to", &ImageMessage::to))
};

Q_DECLARE_METATYPE(ImageMessage)
