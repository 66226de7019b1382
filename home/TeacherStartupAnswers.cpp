/*
 * Sends three independent requests and turns their answers into program-wide settings; the class
 * itself keeps no state. Each success handler passes the raw text to a static apply function,
 * which parses it before storing anything, so an unreadable heartbeat or phrase answer leaves the
 * earlier value in place. Failures are only logged, and one failed request doesn't hold up the
 * others. The helpdesk function stands apart: it stores nothing and hands its result back to the
 * caller.
 */
#include "home/TeacherStartupAnswers.h"

#include "core/GlobalDataMgr.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "home/StudentStartupAnswers.h"
#include "net/AppConfigData.h"
#include "net/BaseEntity.h"
#include "net/TeacherApis.h"
#include "net/TeacherRecords.h"
#include "session/AppContext.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

// The holders are put into requests so that the caller can still reach them; being QPointers, they
// turn null when a holder is deleted. Owner is the context of each connection, so no handler runs
// after it is destroyed. The handlers capture neither owner nor requests.
void TeacherStartupAnswers::request(QObject *owner, Requests &requests, std::function<qint64()> nowMs)
{
    TeacherApis *api = TeacherApis::instance();
    requests.time = api->getServerTime(owner);
    EntityNetworkReplyHolder *time = requests.time;
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onStart, owner,
        [] { qInfo("TeacherCourseMainWidget::slot_onLoginCsTsCheckStart"); });
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onFinish, owner,
        [] { qInfo("TeacherCourseMainWidget::slot_onLoginCsTsCheckFinish"); });
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onAbort, owner,
        [] { qInfo("TeacherCourseMainWidget::slot_onLoginCsTsCheckAbort"); });
    // The clock function is copied into the handler and called when the answer arrives, not when
    // the request is sent. The server's time is thus paired with the local time of its arrival.
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onSuccess, owner, [nowMs](const QString &response) {
        qInfo("TeacherCourseMainWidget::slot_onLoginCsTsCheckSuccess");
        applyLoginCsTs(response, nowMs());
    });
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onFailure, owner, [](const BaseEntity &baseEntity) {
        qDebug(
            "TeacherCourseMainWidget::slot_onLoginCsTsCheckFailure, error:%s", qUtf8Printable(baseEntity.toString()));
    });

    requests.config = api->getHeartbeatInterval(owner);
    EntityNetworkReplyHolder *config = requests.config;
    QObject::connect(config, &EntityNetworkReplyHolder::signal_onStart, owner, [] { qInfo("slot_onGetConfigStart"); });
    QObject::connect(
        config, &EntityNetworkReplyHolder::signal_onFinish, owner, [] { qInfo("slot_onGetConfigFinish"); });
    QObject::connect(config, &EntityNetworkReplyHolder::signal_onAbort, owner, [] { qInfo("slot_onGetConfigAbort"); });
    QObject::connect(config, &EntityNetworkReplyHolder::signal_onSuccess, owner, [](const QString &response) {
        qInfo("slot_onGetConfigSuccess");
        applyHeartbeatInterval(response);
    });
    QObject::connect(config, &EntityNetworkReplyHolder::signal_onFailure, owner, [](const BaseEntity &baseEntity) {
        qWarning("slot_onGetConfigFailure, error:%s", qUtf8Printable(baseEntity.toString()));
    });

    requests.phrases = api->getClassMsgForTeacher(owner);
    EntityNetworkReplyHolder *phrases = requests.phrases;
    QObject::connect(phrases, &EntityNetworkReplyHolder::signal_onSuccess, owner, [](const QString &response) {
        qInfo("slot_onClassMsgForTeacherSuccess");
        applyClassMsgForTeacher(response);
    });
    QObject::connect(phrases, &EntityNetworkReplyHolder::signal_onFailure, owner, [](const BaseEntity &baseEntity) {
        qWarning("slot_onClassMsgForTeacherFailure, error:%s", qUtf8Printable(baseEntity.toString()));
    });
}

bool TeacherStartupAnswers::applyLoginCsTs(const QString &response, qint64 nowMs)
{
    // The same clock answer as the student's: the offset of the event-log times.
    return StudentStartupAnswers::applyLoginCsTs(response, nowMs);
}

bool TeacherStartupAnswers::applyHeartbeatInterval(const QString &response)
{
    // The answer is read twice: the entity supplies the value that is stored, and the raw JSON
    // shows whether the field was there and numeric, which the entity's number alone can't tell.
    HeartbeatIntervalEntity answer;
    if (!parseHeartbeatIntervalResponse(response, answer))
        return false;
    // Only a number (or a number's text) is an interval; anything else keeps the one in force.
    const QJsonValue value = parseJsonText(response.toUtf8())
                                 .object()
                                 .value(QStringLiteral("data"))
                                 .toObject()
                                 .value(QStringLiteral("heartbeat_interval"));
    // A JSON number passes at once. Text passes only if all of it is a decimal int: "30" does,
    // while "30s", an empty text or "3000000000", which is too large for an int, does not. A
    // missing field or null is neither number nor text and fails too.
    bool isNumber = value.isDouble();
    if (value.isString())
        value.toString().toInt(&isNumber, 10);
    if (!isNumber) {
        qWarning("slot_onGetConfigSuccess: the answer has no heartbeat_interval, the interval in force stays");
        return false;
    }
    AppContext::instance()->setHeartBeatInterval(answer.heartbeat_interval);
    return true;
}

bool TeacherStartupAnswers::applyClassMsgForTeacher(const QString &response)
{
    ClassMsgListResponse answer;
    if (!parseClassMsgForTeacherResponse(response, answer))
        return false;
    // The whole list is replaced, after the same conversion that the student side uses for its
    // phrases.
    GlobalDataMgr::instance()->setMsgForTeacherList(StudentStartupAnswers::chatPhrases(answer.data));
    return true;
}

// finishTime is written only when the result is true, so on failure the caller keeps the value it
// had.
bool TeacherStartupAnswers::firstHelpdeskTime(const QString &response, uint &finishTime)
{
    qInfo("onHelpdeskMsgListSuccess response:%s", qUtf8Printable(maskSecrets(response)));
    QJsonDocument doc;
    if (!StudentStartupAnswers::parseAnswer(response, doc))
        return false;
    HelpdeskMsgPage page;
    parseHelpdeskMsgListResponse(doc.object(), page);
    // This check must come before first(), which needs a non-empty list.
    if (page.data.isEmpty())
        return false;
    bool ok = false;
    // The ok flag separates a real 0 from unreadable text, since toUInt() returns 0 for both.
    // "1700000000" is accepted; an empty text or "abc" is reported and refused.
    const uint time = page.data.first().finish_time.toUInt(&ok, 10);
    if (!ok) {
        qWarning("teacher schedule: the newest helpdesk message has no readable finish_time");
        return false;
    }
    finishTime = time;
    return true;
}
