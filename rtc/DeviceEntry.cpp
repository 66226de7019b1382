/*
 * Fills device entries from engine records, words them for display and logs, and offers list
 * lookups that answer a miss with an empty entry or null.
 */
#include "rtc/DeviceEntry.h"

#include "core/Translatelanguage.h"
#include "rtc/DeviceDetectingUtil.h"

DeviceEntry::DeviceEntry(const AVSDK::DeviceInfo &info, int type)
    : deviceId(info.id2)
    , altId(info.id3)
    , spare(info.spare)
    , deviceName(info.name)
    , deviceType(type)
{ }

QString DeviceEntry::displayName() const
{
    // An entry not yet numbered has index -1 and so shows its plain name.
    if (index == 0)
        return deviceName + Translatelanguage::instance()->translate(QStringLiteral("defaultDevice"), 0);
    return deviceName;
}

QString DeviceEntry::description() const
{
    return QStringLiteral("deviceType:%1, idDefaultDevice:%2, deviceId:%3, deviceName:%4")
        .arg(DeviceDetectingUtil::deviceTypeToString(deviceType))
        .arg(index)
        .arg(deviceId, deviceName);
}

DeviceEntry DeviceEntryList::at(int i) const
{
    if (i < 0 || i >= size())
        return {};
    // The qualified call is needed: a bare at would call this method again without end.
    return QVector<DeviceEntry>::at(i);
}

DeviceEntry *DeviceEntryList::atPtr(int i)
{
    if (i < 0 || i >= size())
        return nullptr;
    // The pointer holds only until the list is resized or rebuilt.
    return &(*this)[i];
}

DeviceEntry DeviceEntryList::findById(const QString &id) const
{
    for (const DeviceEntry &entry : *this) {
        if (entry.deviceId == id)
            return entry;
    }
    return {};
}

DeviceEntry DeviceEntryList::findByName(const QString &name) const
{
    for (const DeviceEntry &entry : *this) {
        if (entry.deviceName == name)
            return entry;
    }
    return {};
}

// Before numbering no entry has index 0, so the result is null.
DeviceEntry *DeviceEntryList::findDefault()
{
    for (DeviceEntry &entry : *this) {
        if (entry.index == 0)
            return &entry;
    }
    return nullptr;
}
