// Payload of one member's device lists, the answer to a device request (604).
#pragma once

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

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, DeviceItem &item);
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

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ResponseDeviceInfo &data);
};

Q_DECLARE_METATYPE(ResponseDeviceInfo)
