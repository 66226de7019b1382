// Payload that switches one member's device (605).
#pragma once

#include "protocol/PayloadRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct SwitchDevice
{
    QString uid; // the member addressed
    QString classid;
    int deviceType = 0; // 1 speaker, 2 microphone, 3 camera
    QString deviceId;
    QString deviceName;
    QString alertMsg; // text shown to the member

    PELTO_PAYLOAD_FIELDS(SwitchDevice, field("uid", &SwitchDevice::uid), field("classid", &SwitchDevice::classid),
        field("deviceType", &SwitchDevice::deviceType), field("deviceId", &SwitchDevice::deviceId),
        field("deviceName", &SwitchDevice::deviceName), field("alertMsg", &SwitchDevice::alertMsg))
};

Q_DECLARE_METATYPE(SwitchDevice)
