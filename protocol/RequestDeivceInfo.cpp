/*
 * Converts the request for a member's device lists to and from JSON, using the same two keys both
 * ways.
 */
#include "protocol/RequestDeivceInfo.h"

#include "core/RecordReaders.h"

QJsonObject RequestDeivceInfo::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("uid"), uid);
    return object;
}

void RequestDeivceInfo::fromJson(const QJsonValue &value, RequestDeivceInfo &data)
{
    RecordReader in(value, QStringLiteral("RequestDeivceInfo"));
    in.read("classid", data.classid);
    in.read("uid", data.uid);
}
