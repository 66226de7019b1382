/*
 * Converts a member's device report to and from JSON. The report holds the ids of the current
 * devices and three lists of DeviceItem, and each list entry passes through that type's own toJson
 * and fromJson.
 */
#include "protocol/ResponseDeviceInfo.h"

#include "core/RecordReaders.h"
#include "protocol/PayloadReaders.h"

QJsonObject DeviceItem::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("deviceId"), deviceId);
    object.insert(QStringLiteral("deviceName"), deviceName);
    object.insert(QStringLiteral("deviceType"), deviceType);
    return object;
}

// readRecordList takes this function by pointer, so it has to stay static with exactly these
// parameters.
void DeviceItem::fromJson(const QJsonValue &value, DeviceItem &item)
{
    RecordReader in(value, QStringLiteral("DeviceItem"));
    in.read("deviceId", item.deviceId);
    in.read("deviceName", item.deviceName);
    in.read("deviceType", item.deviceType);
}

QJsonObject ResponseDeviceInfo::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("uid"), uid);
    // The current ids are written as they stand; nothing here checks that they occur in the lists
    // below.
    object.insert(QStringLiteral("curSpeakerId"), curSpeakerId);
    object.insert(QStringLiteral("curMicrophoneId"), curMicrophoneId);
    object.insert(QStringLiteral("curCameraId"), curCameraId);
    object.insert(QStringLiteral("speackers"), PayloadReaders::recordsToJsonArray(speackers));
    object.insert(QStringLiteral("microphones"), PayloadReaders::recordsToJsonArray(microphones));
    object.insert(QStringLiteral("cameras"), PayloadReaders::recordsToJsonArray(cameras));
    return object;
}

void ResponseDeviceInfo::fromJson(const QJsonValue &value, ResponseDeviceInfo &data)
{
    RecordReader in(value, QStringLiteral("ResponseDeviceInfo"));
    in.read("classid", data.classid);
    in.read("uid", data.uid);
    in.read("curSpeakerId", data.curSpeakerId);
    in.read("curMicrophoneId", data.curMicrophoneId);
    in.read("curCameraId", data.curCameraId);
    // Each entry starts from a new DeviceItem, and entries past 1000 are dropped and logged. The
    // key spelling has to match the one in toJson, or the list is not found.
    PayloadReaders::readRecordList(in, "speackers", data.speackers, &DeviceItem::fromJson);
    PayloadReaders::readRecordList(in, "microphones", data.microphones, &DeviceItem::fromJson);
    PayloadReaders::readRecordList(in, "cameras", data.cameras, &DeviceItem::fromJson);
}
