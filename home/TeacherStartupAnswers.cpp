#include "home/TeacherStartupAnswers.h"

#include "core/GlobalDataMgr.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "home/StudentStartupAnswers.h"
#include "net/AppConfigData.h"
#include "net/TeacherRecords.h"
#include "session/AppContext.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

bool TeacherStartupAnswers::applyLoginCsTs(const QString &response, qint64 nowMs)
{
    // The same clock answer as the student's: the offset of the event-log times.
    return StudentStartupAnswers::applyLoginCsTs(response, nowMs);
}

bool TeacherStartupAnswers::applyHeartbeatInterval(const QString &response)
{
    HeartbeatIntervalEntity answer;
    if (!parseHeartbeatIntervalResponse(response, answer))
        return false;
    // Only a number (or a number's text) is an interval; anything else keeps the one in force.
    const QJsonValue value = parseJsonText(response.toUtf8())
                                 .object()
                                 .value(QStringLiteral("data"))
                                 .toObject()
                                 .value(QStringLiteral("heartbeat_interval"));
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
    CommonMsgList phrases;
    for (const ClassMsgEntity &entity : answer.data)
        phrases.append({entity.content_cn, entity.content_en});
    GlobalDataMgr::instance()->setMsgForTeacherList(phrases);
    return true;
}

bool TeacherStartupAnswers::firstHelpdeskTime(const QString &response, uint &finishTime)
{
    qInfo("onHelpdeskMsgListSuccess response:%s", qUtf8Printable(maskSecrets(response)));
    QJsonDocument doc;
    if (!StudentStartupAnswers::parseAnswer(response, doc))
        return false;
    HelpdeskMsgPage page;
    parseHelpdeskMsgListResponse(doc.object(), page);
    if (page.data.isEmpty())
        return false;
    bool ok = false;
    const uint time = page.data.first().finish_time.toUInt(&ok, 10);
    if (!ok) {
        qWarning("teacher schedule: the newest helpdesk message has no readable finish_time");
        return false;
    }
    finishTime = time;
    return true;
}
