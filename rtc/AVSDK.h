// Entry points of the real-time media engines that start-up calls, and the engine kinds.
#pragma once

#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "rtc/ISDKEngine.h"

#include <QMetaType>
#include <QString>

// Device kinds of the media engines; stored with the chosen device under the settings group "device".
enum PELTO_DEVICE_TYPE : int
{
    PELTO_DEVICE_SPEAKER = 1,
    PELTO_DEVICE_MICROPHONE = 2,
    PELTO_DEVICE_CAMERA = 3,
};
Q_DECLARE_METATYPE(PELTO_DEVICE_TYPE)
Q_DECLARE_METATYPE(agora::rtc::USER_OFFLINE_REASON_TYPE)
Q_DECLARE_METATYPE(agora::rtc::RtcStats)

namespace AVSDK {
// Registers the queued types of the engines, then builds the engine group and its first engine
// through SDKProxy::init with the log configuration ("agoraLogDir", "tencentLogDir", "tencentImLogDir").
int init(const QString &logConfigJson);
void registerSdkMetaTypes();
// 1, 4 and 5 unchanged, anything else -1 (a kind from outside).
int toValidSDKCore(int kind);
// 1, 4 and 5 unchanged, anything else 0 (a kind reported or compared).
int toSDKCoreOrNone(int kind);
} // namespace AVSDK
