/*
 * Converts a class mode switch to a JSON object and back. Both directions must spell the two keys
 * alike, or a written value is not found on reading.
 */
#include "protocol/ClassModelControl.h"

#include "core/RecordReaders.h"

QJsonObject ClassModelControl::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("classid"), classid);
    return object;
}

void ClassModelControl::fromJson(const QJsonValue &value, ClassModelControl &data)
{
    RecordReader in(value, QStringLiteral("ClassModelControl"));
    in.read("type", data.type);
    in.read("classid", data.classid);
}
