// How the engine event bus hands device lists and device switches to the device registry.
#pragma once

#include "rtc/ISDKEngine.h"

class IDeviceCallback
{
public:
    virtual void onAudioOutputDevicesChanged(int engineKind, const QVector<AVSDK::DeviceInfo> &list) = 0;
    virtual void onAudioInputDevicesChanged(int engineKind, const QVector<AVSDK::DeviceInfo> &list) = 0;
    virtual void onVideoDevicesChanged(int engineKind, const QVector<AVSDK::DeviceInfo> &list) = 0;
    virtual void onAudioInputDeviceSwitched() = 0;
    virtual void onAudioOutputDeviceSwitched() = 0;
    virtual void onVideoDeviceSwitched() = 0;

protected:
    virtual ~IDeviceCallback() = default;
};
