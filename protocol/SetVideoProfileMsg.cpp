/*
 * Converts a video profile order to and from JSON, field by field under matching keys. The
 * underscore in "video_profile" is part of the wire name and must stay alike in both functions.
 */
#include "protocol/SetVideoProfileMsg.h"

#include "core/RecordReaders.h"

QJsonObject SetVideoProfileMsg::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("uid"), uid);
    object.insert(QStringLiteral("video_profile"), video_profile);
    return object;
}

void SetVideoProfileMsg::fromJson(const QJsonValue &value, SetVideoProfileMsg &data)
{
    RecordReader in(value, QStringLiteral("SetVideoProfileMsg"));
    in.read("classid", data.classid);
    in.read("uid", data.uid);
    in.read("video_profile", data.video_profile);
}
