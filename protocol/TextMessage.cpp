/*
 * Converts a chat text to and from JSON. Fields are found by key and not by position, so the order
 * of the lines is free but the key spellings must match.
 */
#include "protocol/TextMessage.h"

#include "core/RecordReaders.h"

QJsonObject TextMessage::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("nickname"), nickname);
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("content"), content);
    return object;
}

void TextMessage::fromJson(const QJsonValue &value, TextMessage &message)
{
    RecordReader in(value, QStringLiteral("TextMessage"));
    in.read("nickname", message.nickname);
    in.read("classid", message.classid);
    in.read("content", message.content);
}
