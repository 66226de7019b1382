// How the Agora-kind engine's device parts reach its device managers and read its device lists.
#pragma once

#include "platform/rtc/agora/IAgoraRtcEngine.h"

#include <QDebug>
#include <QString>

// The engine's interface of that id, or null when it has none.
template<typename Interface>
Interface *queryDeviceInterface(agora::rtc::IRtcEngine *engine, agora::rtc::INTERFACE_ID_TYPE iid)
{
    void *found = nullptr;
    if (!engine || engine->queryInterface(iid, &found) != 0)
        return nullptr;
    return static_cast<Interface *>(found);
}

// Hands each device of a vendor collection to add(index, id, name), then releases the collection.
template<typename Collection, typename Add> void readDeviceCollection(Collection *collection, Add &&add)
{
    const int count = collection->getCount();
    qInfo().noquote() << QStringLiteral("<DeviceManager> outputDeviceList, deviceCount:%1").arg(count);
    for (int i = 0; i < count; ++i) {
        char name[agora::rtc::MAX_DEVICE_ID_LENGTH] = {};
        char id[agora::rtc::MAX_DEVICE_ID_LENGTH] = {};
        if (collection->getDevice(i, name, id) != 0)
            continue;
        // The vendor may fill a buffer to the brim: never read past it.
        name[agora::rtc::MAX_DEVICE_ID_LENGTH - 1] = '\0';
        id[agora::rtc::MAX_DEVICE_ID_LENGTH - 1] = '\0';
        add(i, QString::fromUtf8(id), QString::fromUtf8(name));
    }
    collection->release();
}
