// One camera, microphone or speaker of the device registry, and a list of one kind.
#pragma once

#include "rtc/ISDKEngine.h"

#include <QString>
#include <QVector>

class DeviceEntry
{
public:
    DeviceEntry() = default;
    // From an engine record: the ids are the record's second and third id texts.
    DeviceEntry(const AVSDK::DeviceInfo &info, int type);

    QString deviceId;
    QString altId; // the Agora-kind engine repeats the id here for audio devices
    QString spare;
    QString deviceName;
    int deviceType = 0;
    int index = -1; // position once numbered; 0 is the default device

    QString getDeviceId() const { return deviceId; }
    int getDeviceType() const { return deviceType; }
    bool isEmpty() const { return deviceId.isEmpty() && altId.isEmpty(); }
    QString displayName() const;
    // "deviceType:%1, idDefaultDevice:%2, deviceId:%3, deviceName:%4"
    QString description() const;
};

class DeviceEntryList : public QVector<DeviceEntry>
{
public:
    using QVector<DeviceEntry>::QVector;

    // A copy, or an empty entry when i is out of range (hides the vector's asserting at).
    DeviceEntry at(int i) const;
    // Entry i in place, or null.
    DeviceEntry *atPtr(int i);
    DeviceEntry findById(const QString &id) const;
    DeviceEntry findByName(const QString &name) const;
    DeviceEntry *findDefault();
};
