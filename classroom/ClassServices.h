// The services one class uses, handed to its session by whoever makes it.
#pragma once

#include <functional>

class AgoraIMRtmMgr;
class Clock;
class HttpMgr;
class MqttImSdk;
class SDKEventsBus;
class SDKProxy;
class SendAndReceiveMsg;
class StudentApis;
class TeacherApis;
class TencentIMSdk;

// Each service is reached through its getter at its use, never kept: a test may make a service anew
// while a class window lives, and the class then uses the new one.
struct ClassServices
{
    std::function<SendAndReceiveMsg *()> dispatcher;
    std::function<SDKProxy *()> engine;
    std::function<SDKEventsBus *()> engineEvents;
    // The transports: MQTT (also the class presence), RTM and IM.
    std::function<MqttImSdk *()> mqtt;
    std::function<AgoraIMRtmMgr *()> rtm;
    std::function<TencentIMSdk *()> im;
    // The API server: the HTTP session and the two roles' calls.
    std::function<HttpMgr *()> http;
    std::function<TeacherApis *()> teacherApis;
    std::function<StudentApis *()> studentApis;
    std::function<const Clock &()> clock;

    // The program's own services, as the start order made them.
    static ClassServices program();
};
