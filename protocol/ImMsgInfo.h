// The envelope fields of one received classroom message.
#pragma once

#include <QJsonValue>
#include <QString>

struct ImMsgInfo
{
    int version = 0;
    int sequence = 0;
    int type = 0;
    int src = 0; // 1 student, 0 teacher
    QString sender; // user id
    QString uuid;
    int video_local_play_capability = 0;

    // Reads the seven envelope keys of a parsed message; a value that is not an object reads no key.
    static void fromJson(const QJsonValue &value, ImMsgInfo &info);
};
