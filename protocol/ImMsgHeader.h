// The seven envelope fields of a classroom message, read before the payload type is known.
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// toJson() gives the seven keys as written in the envelope (without "data"); fromJson() reads them from a parsed
// message, and a value that is not an object reads no key.
struct ImMsgHeader
{
    int version = 0;
    int sequence = 0;
    int type = 0;
    int src = 0; // 1 student, 0 teacher
    QString sender; // user id
    QString uuid;
    int video_local_play_capability = 0;

    PELTO_PAYLOAD_FIELDS(ImMsgHeader, field("version", &ImMsgHeader::version),
        field("sequence", &ImMsgHeader::sequence), field("type", &ImMsgHeader::type), field("src", &ImMsgHeader::src),
        field("sender", &ImMsgHeader::sender), field("uuid", &ImMsgHeader::uuid),
        field("video_local_play_capability", &ImMsgHeader::video_local_play_capability))
};
