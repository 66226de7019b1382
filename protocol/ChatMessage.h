// Payload of a preset-phrase chat line between the teacher and one student (3), in Chinese and English.
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ChatMessage
{
    QString class_id;
    QString content_cn; // what a student's window shows
    QString content_en; // what the teacher's window shows
    QString to_user; // uid of the addressee
    int need_reply = 0; // 1: the addressee's row offers the "OK" reply

    // The answer of the "OK" button to a received line: it never asks for another reply.
    static ChatMessage okReply(const QString &classId, const QString &toUser);

    PELTO_PAYLOAD_FIELDS(ChatMessage, field("class_id", &ChatMessage::class_id),
        field("content_cn", &ChatMessage::content_cn), field("content_en", &ChatMessage::content_en),
        field("to_user", &ChatMessage::to_user), field("need_reply", &ChatMessage::need_reply))
};

Q_DECLARE_METATYPE(ChatMessage)
