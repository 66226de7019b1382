// What both student main windows do with their three start-up answers (the event-log clock, the late
// count-down, the chat phrases) and with a lesson card's join and class-recording clicks.
#pragma once

#include "net/BookedCourseDetail.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"

#include <QPointer>
#include <QString>

class BaseCourseMainWidget;
class QJsonDocument;

class StudentStartupAnswers
{
public:
    struct Requests
    {
        QPointer<EntityNetworkReplyHolder> loginCsTs;
        QPointer<EntityNetworkReplyHolder> lateCountDown;
        QPointer<EntityNetworkReplyHolder> classMsgForStudent;
    };

    // Sends the three requests and connects them to the window's slots of the same names.
    template<typename Window> static void request(Window *window, Requests &requests);

    // A start-up answer as JSON; a critical line (secrets masked) and false when it is none.
    static bool parseAnswer(const QString &response, QJsonDocument &doc);
    // Each returns whether the answer changed anything.
    static bool applyLoginCsTs(const QString &response, qint64 nowMs);
    static bool applyLateCountDown(const QString &response);
    static bool applyClassMsgForStudent(const QString &response);

    static void clickedJoinClass(BaseCourseMainWidget *window, const BookedCourseDetail &courseInfo);
    // Writes event 402 when the lesson has a recording; opens nothing.
    static void clickedVideoPlayback(bool hasVideoPlayback, const BookedCourseDetail &courseInfo, qint64 nowMs);

private:
    static void replace(QPointer<EntityNetworkReplyHolder> &slot, EntityNetworkReplyHolder *next);
};

template<typename Window> void StudentStartupAnswers::request(Window *window, Requests &requests)
{
    StudentApis *api = StudentApis::instance();
    replace(requests.loginCsTs, api->getServerTime(window));
    EntityNetworkReplyHolder *time = requests.loginCsTs;
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onStart, window, &Window::slot_onLoginCsTsCheckStart);
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onFinish, window, &Window::slot_onLoginCsTsCheckFinish);
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onSuccess, window, &Window::slot_onLoginCsTsCheckSuccess);
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onFailure, window, &Window::slot_onLoginCsTsCheckFailure);
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onAbort, window, &Window::slot_onLoginCsTsCheckAbort);

    replace(requests.lateCountDown, api->getLateCountDown(window));
    EntityNetworkReplyHolder *late = requests.lateCountDown;
    QObject::connect(late, &EntityNetworkReplyHolder::signal_onStart, window, &Window::slot_onLateCountDownStart);
    QObject::connect(late, &EntityNetworkReplyHolder::signal_onFinish, window, &Window::slot_onLateCountDownFinish);
    QObject::connect(late, &EntityNetworkReplyHolder::signal_onSuccess, window, &Window::slot_onLateCountDownSuccess);
    QObject::connect(late, &EntityNetworkReplyHolder::signal_onFailure, window, &Window::slot_onLateCountDownFailure);
    QObject::connect(late, &EntityNetworkReplyHolder::signal_onAbort, window, &Window::slot_onLateCountDownAbort);

    replace(requests.classMsgForStudent, api->getClassMsgForStudent(window));
    EntityNetworkReplyHolder *phrases = requests.classMsgForStudent;
    QObject::connect(phrases, &EntityNetworkReplyHolder::signal_onStart, window, &Window::slot_onClassMsgForStuStart);
    QObject::connect(phrases, &EntityNetworkReplyHolder::signal_onFinish, window, &Window::slot_onClassMsgForStuFinish);
    QObject::connect(
        phrases, &EntityNetworkReplyHolder::signal_onSuccess, window, &Window::slot_onClassMsgForStuSuccess);
    QObject::connect(
        phrases, &EntityNetworkReplyHolder::signal_onFailure, window, &Window::slot_onClassMsgForStuFailure);
}
