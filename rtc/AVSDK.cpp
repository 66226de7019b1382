/*
 * Makes the engine types known to Qt's meta-type system, starts the engine proxy and filters
 * engine kind numbers. init registers the types before it starts the proxy, so they are already
 * known when the proxy's first engine is built.
 */
#include "rtc/AVSDK.h"

#include "rtc/SDKProxy.h"

namespace AVSDK {

void registerSdkMetaTypes()
{
    qRegisterMetaType<agora::rtc::USER_OFFLINE_REASON_TYPE>("agora::rtc::USER_OFFLINE_REASON_TYPE");
    qRegisterMetaType<agora::rtc::RtcStats>("agora::rtc::RtcStats");
    qRegisterMetaType<AVSDK::SDKCore>("AVSDK::SDKCore");
    qRegisterMetaType<AVSDK::DeviceInfo>("AVSDK::DeviceInfo");
    // Qt looks a queued argument's type up by name, so this text must match the spelling used in
    // the signal's signature.
    qRegisterMetaType<QVector<AVSDK::DeviceInfo>>("QVector<AVSDK::DeviceInfo>");
    qRegisterMetaType<PELTO_DEVICE_TYPE>("PELTO_DEVICE_TYPE");
}

int init(const QString &logConfigJson)
{
    registerSdkMetaTypes();
    SDKProxy::instance()->init(logConfigJson);
    return 0;
}

int toValidSDKCore(int kind)
{
    return kind == 1 || kind == 4 || kind == 5 ? kind : -1;
}

int toSDKCoreOrNone(int kind)
{
    return kind == 1 || kind == 4 || kind == 5 ? kind : 0;
}

} // namespace AVSDK
