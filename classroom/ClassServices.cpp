/*
 * Binds every getter of the service set to the program-wide instance of its class. The lambdas
 * capture nothing and look the instance up when called, so building the set touches no service.
 */
#include "classroom/ClassServices.h"

#include "core/Clock.h"
#include "net/HttpMgr.h"
#include "net/StudentApis.h"
#include "net/TeacherApis.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"

ClassServices ClassServices::program()
{
    ClassServices services;
    services.dispatcher = [] { return SendAndReceiveMsg::instance(); };
    services.engine = [] { return SDKProxy::instance(); };
    services.engineEvents = [] { return SDKEventsBus::instance(); };
    services.mqtt = [] { return MqttImSdk::instance(); };
    services.rtm = [] { return AgoraIMRtmMgr::instance(); };
    services.im = [] { return TencentIMSdk::instance(); };
    services.http = [] { return HttpMgr::instance(); };
    services.teacherApis = [] { return TeacherApis::instance(); };
    services.studentApis = [] { return StudentApis::instance(); };
    // The return type is written out because a deduced one would drop the reference: the getter
    // would then refer to a temporary copy.
    services.clock = []() -> const Clock & { return Clock::program(); };
    return services;
}
