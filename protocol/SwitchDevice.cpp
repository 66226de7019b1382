/*
 * Maps a device switch to and from JSON, with the same six keys in both functions.
 */
#include "protocol/SwitchDevice.h"

#include "core/RecordReaders.h"

QJsonObject SwitchDevice::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("uid"), uid);
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("deviceType"), deviceType);
    object.insert(QStringLiteral("deviceId"), deviceId);
    object.insert(QStringLiteral("deviceName"), deviceName);
    object.insert(QStringLiteral("alertMsg"), alertMsg);
    return object;
}

void SwitchDevice::fromJson(const QJsonValue &value, SwitchDevice &data)
{
    RecordReader in(value, QStringLiteral("SwitchDevice"));
    in.read("uid", data.uid);
    in.read("classid", data.classid);
    // The number is taken over without a check against the three known device types, so a value
    // outside 1 to 3 is not turned away by this function.
    in.read("deviceType", data.deviceType);
    in.read("deviceId", data.deviceId);
    in.read("deviceName", data.deviceName);
    in.read("alertMsg", data.alertMsg);
}
