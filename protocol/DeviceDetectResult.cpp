/*
 * Turns a device report into a JSON object and reads it back under the same three keys. Defaults
 * are written too, so a result of 0, which reports a problem, is explicit in the message.
 */
#include "protocol/DeviceDetectResult.h"

#include "core/RecordReaders.h"

QJsonObject DeviceDetectResult::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("deviceType"), deviceType);
    object.insert(QStringLiteral("result"), result);
    object.insert(QStringLiteral("classid"), classid);
    return object;
}

void DeviceDetectResult::fromJson(const QJsonValue &value, DeviceDetectResult &data)
{
    RecordReader in(value, QStringLiteral("DeviceDetectResult"));
    in.read("deviceType", data.deviceType);
    in.read("result", data.result);
    in.read("classid", data.classid);
}
