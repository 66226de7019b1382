// Payload of one member's device lists, the answer to a device request (604).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

// One device of the three lists.
struct DeviceItem
{
    QString deviceId;
    QString deviceName; // the system default carries the translated "defaultDevice" text after its name
    int deviceType = 0; // 1 speaker, 2 microphone, 3 camera

    PELTO_PAYLOAD_FIELDS(DeviceItem, field("deviceId", &DeviceItem::deviceId),
        field("deviceName", &DeviceItem::deviceName), field("deviceType", &DeviceItem::deviceType))
};

struct ResponseDeviceInfo
{
    QString classid;
    QString uid; // the member who asked (the sender of the request), not the one answering
    QString curSpeakerId;
    QString curMicrophoneId;
    QString curCameraId;
    QVector<DeviceItem> speackers; // the key's spelling is what peers and the service read
    QVector<DeviceItem> microphones;
    QVector<DeviceItem> cameras;

    PELTO_PAYLOAD_FIELDS(ResponseDeviceInfo, field("classid", &ResponseDeviceInfo::classid),
        field("uid", &ResponseDeviceInfo::uid), field("curSpeakerId", &ResponseDeviceInfo::curSpeakerId),
        field("curMicrophoneId", &ResponseDeviceInfo::curMicrophoneId),
        field("curCameraId", &ResponseDeviceInfo::curCameraId), field("speackers", &ResponseDeviceInfo::speackers),
        field("microphones", &ResponseDeviceInfo::microphones), field("cameras", &ResponseDeviceInfo::cameras))
};

Q_DECLARE_METATYPE(ResponseDeviceInfo)
