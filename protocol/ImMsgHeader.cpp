/*
 * Writes and reads the envelope keys at the top level of a message. ImMsg adds the payload beside
 * them under "data" and, when reading, passes the same whole value here first.
 */
#include "protocol/ImMsgHeader.h"

#include "core/RecordReaders.h"

QJsonObject ImMsgHeader::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("sequence"), sequence);
    // This is the message number, such as 403. Payloads with a "type" of their own keep it under
    // "data", so the two do not collide.
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("src"), src);
    object.insert(QStringLiteral("sender"), sender);
    object.insert(QStringLiteral("uuid"), uuid);
    object.insert(QStringLiteral("video_local_play_capability"), video_local_play_capability);
    return object;
}

void ImMsgHeader::fromJson(const QJsonValue &value, ImMsgHeader &header)
{
    RecordReader in(value, QStringLiteral("ImMsgHeader"));
    in.read("version", header.version);
    in.read("sequence", header.sequence);
    in.read("type", header.type);
    in.read("src", header.src);
    in.read("sender", header.sender);
    in.read("uuid", header.uuid);
    in.read("video_local_play_capability", header.video_local_play_capability);
}
