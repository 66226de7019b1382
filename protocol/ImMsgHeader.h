// The seven envelope fields of a classroom message, read before the payload type is known.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

struct ImMsgHeader
{
    int version = 0;
    int sequence = 0;
    int type = 0;
    int src = 0; // 1 student, 0 teacher
    QString sender; // user id
    QString uuid;
    int video_local_play_capability = 0;

    // The seven keys as written in the envelope (without "data").
    QJsonObject toJson() const;
    // Reads the seven envelope keys of a parsed message; a value that is not an object reads no key.
    static void fromJson(const QJsonValue &value, ImMsgHeader &header);
};
