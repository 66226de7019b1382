// Payload of a device-problem report for the server (612).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct DeviceDetectResult
{
    int deviceType = 0; // 3 camera, 2 microphone
    int result = 0; // 0 a problem was detected, 1 the device works again
    QString classid;

    PELTO_PAYLOAD_FIELDS(DeviceDetectResult, field("deviceType", &DeviceDetectResult::deviceType),
        field("result", &DeviceDetectResult::result), field("classid", &DeviceDetectResult::classid))
};

Q_DECLARE_METATYPE(DeviceDetectResult)
