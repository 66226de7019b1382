/*
 * Converts the removal payload to and from JSON; the class id is all it carries, under one shared
 * key.
 */
#include "protocol/ClassKickOut.h"

#include "core/RecordReaders.h"

QJsonObject ClassKickOut::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("class_id"), class_id);
    return object;
}

void ClassKickOut::fromJson(const QJsonValue &value, ClassKickOut &data)
{
    RecordReader in(value, QStringLiteral("ClassKickOut"));
    in.read("class_id", data.class_id);
}
