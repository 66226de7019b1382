/*
 * Converts the attendance heartbeat to and from JSON. The timestamp goes out as a string, while
 * duration is a JSON number: 90 seconds is written as 90. Keep these types when changing a field,
 * in both methods.
 */
#include "protocol/ClassDurationHeartbeat.h"

#include "core/RecordReaders.h"

QJsonObject ClassDurationHeartbeat::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("user_id"), user_id);
    object.insert(QStringLiteral("class_id"), class_id);
    object.insert(QStringLiteral("timestamp"), timestamp);
    object.insert(QStringLiteral("source"), source);
    object.insert(QStringLiteral("duration"), duration);
    return object;
}

void ClassDurationHeartbeat::fromJson(const QJsonValue &value, ClassDurationHeartbeat &data)
{
    RecordReader in(value, QStringLiteral("ClassDurationHeartbeat"));
    in.read("user_id", data.user_id);
    in.read("class_id", data.class_id);
    in.read("timestamp", data.timestamp);
    in.read("source", data.source);
    in.read("duration", data.duration);
}
