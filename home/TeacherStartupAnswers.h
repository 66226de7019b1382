// What the teacher schedule window does with its start-up answers (the event-log clock, the class
// heartbeat, the chat phrases) and with its helpdesk poll.
#pragma once

#include "net/EntityNetworkReplyHolder.h"
#include "net/TeacherApis.h"

#include <QPointer>
#include <QString>

class TeacherStartupAnswers
{
public:
    struct Requests
    {
        QPointer<EntityNetworkReplyHolder> time;
        QPointer<EntityNetworkReplyHolder> config;
        QPointer<EntityNetworkReplyHolder> phrases;
    };

    // Sends the three requests in order and connects them to the window's slots of the same names.
    template<typename Window> static void request(Window *window, Requests &requests);

    // Each returns whether the answer changed anything.
    static bool applyLoginCsTs(const QString &response, qint64 nowMs);
    // A readable answer without a number in "heartbeat_interval" keeps the interval in force.
    static bool applyHeartbeatInterval(const QString &response);
    // An answer without the list empties the phrases.
    static bool applyClassMsgForTeacher(const QString &response);
    // The first message's "finish_time" of a helpdesk page; false when the answer has none.
    static bool firstHelpdeskTime(const QString &response, uint &finishTime);
};

template<typename Window> void TeacherStartupAnswers::request(Window *window, Requests &requests)
{
    TeacherApis *api = TeacherApis::instance();
    requests.time = api->getServerTime(window);
    EntityNetworkReplyHolder *time = requests.time;
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onStart, window, &Window::slot_onLoginCsTsCheckStart);
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onFinish, window, &Window::slot_onLoginCsTsCheckFinish);
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onAbort, window, &Window::slot_onLoginCsTsCheckAbort);
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onSuccess, window, &Window::slot_onLoginCsTsCheckSuccess);
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onFailure, window, &Window::slot_onLoginCsTsCheckFailure);

    requests.config = api->getHeartbeatInterval(window);
    EntityNetworkReplyHolder *config = requests.config;
    QObject::connect(config, &EntityNetworkReplyHolder::signal_onStart, window, &Window::slot_onGetConfigStart);
    QObject::connect(config, &EntityNetworkReplyHolder::signal_onFinish, window, &Window::slot_onGetConfigFinish);
    QObject::connect(config, &EntityNetworkReplyHolder::signal_onAbort, window, &Window::slot_onGetConfigAbort);
    QObject::connect(config, &EntityNetworkReplyHolder::signal_onSuccess, window, &Window::slot_onGetConfigSuccess);
    QObject::connect(config, &EntityNetworkReplyHolder::signal_onFailure, window, &Window::slot_onGetConfigFailure);

    requests.phrases = api->getClassMsgForTeacher(window);
    EntityNetworkReplyHolder *phrases = requests.phrases;
    QObject::connect(
        phrases, &EntityNetworkReplyHolder::signal_onStart, window, &Window::slot_onClassMsgForTeacherStart);
    QObject::connect(
        phrases, &EntityNetworkReplyHolder::signal_onFinish, window, &Window::slot_onClassMsgForTeacherFinish);
    QObject::connect(
        phrases, &EntityNetworkReplyHolder::signal_onSuccess, window, &Window::slot_onClassMsgForTeacherSuccess);
    QObject::connect(
        phrases, &EntityNetworkReplyHolder::signal_onFailure, window, &Window::slot_onClassMsgForTeacherFailure);
}
