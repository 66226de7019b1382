// What the teacher schedule window does with its start-up answers (the event-log clock, the class
// heartbeat, the chat phrases) and with its helpdesk poll.
#pragma once

#include "net/EntityNetworkReplyHolder.h"

#include <QPointer>
#include <QString>

#include <functional>

class TeacherStartupAnswers
{
public:
    struct Requests
    {
        QPointer<EntityNetworkReplyHolder> time;
        QPointer<EntityNetworkReplyHolder> config;
        QPointer<EntityNetworkReplyHolder> phrases;
    };

    // Sends the three requests in order, owned by owner, and applies their answers; nowMs is the
    // window's clock.
    static void request(QObject *owner, Requests &requests, std::function<qint64()> nowMs);

    // Each returns whether the answer changed anything.
    static bool applyLoginCsTs(const QString &response, qint64 nowMs);
    // A readable answer without a number in "heartbeat_interval" keeps the interval in force.
    static bool applyHeartbeatInterval(const QString &response);
    // An answer without the list empties the phrases.
    static bool applyClassMsgForTeacher(const QString &response);
    // The first message's "finish_time" of a helpdesk page; false when the answer has none.
    static bool firstHelpdeskTime(const QString &response, uint &finishTime);
};
