// Payload that switches one member's device (605).
#pragma once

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

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, SwitchDevice &data);
};

Q_DECLARE_METATYPE(SwitchDevice)
