/*
 * Converts a chat picture message to a JSON object and back. It carries the picture's address and
 * not its bytes, and fields that the program does not use are still copied both ways.
 */
#include "protocol/ImageMessage.h"

#include "core/RecordReaders.h"

QJsonObject ImageMessage::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("nickname"), nickname);
    object.insert(QStringLiteral("classid"), classid);
    // Text here, such as ".png", unlike the numeric "type" of the envelope and of several other
    // payloads.
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("url"), url);
    object.insert(QStringLiteral("md5"), md5);
    object.insert(QStringLiteral("backurl"), backurl);
    object.insert(QStringLiteral("to"), to);
    return object;
}

void ImageMessage::fromJson(const QJsonValue &value, ImageMessage &message)
{
    RecordReader in(value, QStringLiteral("ImageMessage"));
    in.read("nickname", message.nickname);
    in.read("classid", message.classid);
    in.read("type", message.type);
    in.read("url", message.url);
    in.read("md5", message.md5);
    in.read("backurl", message.backurl);
    in.read("to", message.to);
}
