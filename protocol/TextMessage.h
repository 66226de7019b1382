// Payload of a free chat text to the whole class (1); only received by this program.
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct TextMessage
{
    QString nickname;
    QString classid;
    QString content; // plain text

    PELTO_PAYLOAD_FIELDS(TextMessage, field("nickname", &TextMessage::nickname),
        field("classid", &TextMessage::classid), field("content", &TextMessage::content))
};

Q_DECLARE_METATYPE(TextMessage)
