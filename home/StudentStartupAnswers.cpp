/*
 * Sends the three start-up requests of a student window and turns each answer into shared state.
 * request() creates the reply holders and wires their signals; a success goes to an apply
 * function, which parses the answer and stores the result in DottingLog, AppContext or
 * GlobalDataMgr. An answer that cannot be parsed leaves that state as it was. The offset stored by
 * applyLoginCsTs is later read by clickedVideoPlayback for its event time, so until that answer
 * arrives the event carries whatever offset DottingLog holds. The functions are static; the
 * holders live in the Requests struct the caller passes in.
 */
#include "home/StudentStartupAnswers.h"

#include "core/DottingLog.h"
#include "core/EventRecord.h"
#include "core/GlobalDataMgr.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "home/BaseCourseMainWidget.h"
#include "net/AppConfigData.h"
#include "net/BaseEntity.h"
#include "net/ClassInfoEntity.h"
#include "net/StudentApis.h"
#include "session/AppContext.h"
#include "widgets/NetworkImageReplyHolder.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

// Only a syntax error makes this false. Valid JSON whose root is no object passes, and
// doc.object() in the callers then gives an empty object, so a caller that needs certain keys has
// to check them itself, as applyLoginCsTs does.
bool StudentStartupAnswers::parseAnswer(const QString &response, QJsonDocument &doc)
{
    QJsonParseError error {};
    doc = parseJsonText(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical("parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(maskSecrets(response)));
        return false;
    }
    return true;
}

// The slot is a QPointer, so it is already null when the owner has destroyed the old holder, and
// nothing is deleted twice. deleteLater instead of delete allows a new request from inside a
// signal of the old holder.
void StudentStartupAnswers::replace(QPointer<EntityNetworkReplyHolder> &slot, EntityNetworkReplyHolder *next)
{
    if (slot)
        slot->deleteLater();
    slot = next;
}

// owner is the context object of each connection, so no lambda runs after it is gone. Calling this
// again with the same Requests replaces the holders of the previous call.
void StudentStartupAnswers::request(QObject *owner, Requests &requests, std::function<qint64()> nowMs)
{
    StudentApis *api = StudentApis::instance();
    replace(requests.loginCsTs, api->getServerTime(owner));
    EntityNetworkReplyHolder *time = requests.loginCsTs;
    QObject::connect(
        time, &EntityNetworkReplyHolder::signal_onStart, owner, [] { qInfo("slot_onLoginCsTsCheckStart"); });
    QObject::connect(
        time, &EntityNetworkReplyHolder::signal_onFinish, owner, [] { qInfo("slot_onLoginCsTsCheckFinish"); });
    // The clock is read when the answer arrives, not when the request is sent: applyLoginCsTs
    // needs the arrival time to work out the round trip. nowMs is copied into the lambda because
    // the parameter is gone by then.
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onSuccess, owner,
        [nowMs](const QString &response) { applyLoginCsTs(response, nowMs()); });
    QObject::connect(time, &EntityNetworkReplyHolder::signal_onFailure, owner,
        [](const BaseEntity &baseEntity) { qDebug().noquote() << baseEntity.toString(); });
    QObject::connect(
        time, &EntityNetworkReplyHolder::signal_onAbort, owner, [] { qInfo("slot_onLoginCsTsCheckAbort"); });

    replace(requests.lateCountDown, api->getLateCountDown(owner));
    EntityNetworkReplyHolder *late = requests.lateCountDown;
    QObject::connect(late, &EntityNetworkReplyHolder::signal_onSuccess, owner,
        [](const QString &response) { applyLateCountDown(response); });
    QObject::connect(late, &EntityNetworkReplyHolder::signal_onFailure, owner, [](const BaseEntity &baseEntity) {
        qDebug("slot_onLateCountDownFailure, error:%s", qUtf8Printable(baseEntity.toString()));
    });

    replace(requests.classMsgForStudent, api->getClassMsgForStudent(owner));
    EntityNetworkReplyHolder *phrases = requests.classMsgForStudent;
    QObject::connect(phrases, &EntityNetworkReplyHolder::signal_onSuccess, owner,
        [](const QString &response) { applyClassMsgForStudent(response); });
    QObject::connect(phrases, &EntityNetworkReplyHolder::signal_onFailure, owner,
        [](const BaseEntity &baseEntity) { qDebug("newchat: error:%s", qUtf8Printable(baseEntity.toString())); });
}

void StudentStartupAnswers::showAvatar(QObject *owner, const QString &avatar, QWidget *button, const QString &section)
{
    qInfo("downloadImage avatarUrl:%s", qUtf8Printable(maskSecrets(avatar)));
    // An empty address passes silently, as a student may have no picture; another refused address
    // leaves a warning. In both cases the button is not touched.
    if (!NetworkImageReplyHolder::isWebAddress(avatar)) {
        if (!avatar.isEmpty())
            qWarning("avatar refused: not a web address");
        return;
    }
    NetworkImageReplyHolder::downloadImage(owner, avatar, button, section, true, true, QString(), QString());
}

bool StudentStartupAnswers::applyLoginCsTs(const QString &response, qint64 nowMs)
{
    qInfo("slot_onLoginCsTsCheckSuccess");
    QJsonDocument doc;
    if (!parseAnswer(response, doc))
        return false;
    ServerTimeEntity entity;
    parseServerTimeResponse(doc.object(), entity);
    // Without all three clock values the offset would be near minus now and date every event 1970.
    const QJsonObject data = doc.object().value(QStringLiteral("data")).toObject();
    // The negated comparison below also refuses a NaN, which a plain >= test would let through.
    for (const char *key : {"client_local_ts", "server_local_ts", "server_delay"}) {
        const QJsonValue value = data.value(QLatin1String(key));
        // Beyond 1e15 ms (the year 33000) no clock gave it, and the sum below could overflow.
        if (!value.isDouble() || !(std::fabs(value.toDouble()) < 1e15)) {
            qWarning("login time check answer lacks a usable %s: the event-log offset stays", key);
            return false;
        }
    }
    const double now = static_cast<double>(nowMs);
    // Half of the round trip, less the server's delay, is taken as the way back. With
    // client_local_ts 10000, now 10200 and server_delay 40, half is (10200 - 10000 - 40) / 2 = 80;
    // with server_local_ts 15000 the offset is 80 + 15000 - 10200 = 4880, so now plus the offset
    // gives 15080, the estimated server clock at arrival.
    const auto half = static_cast<qint64>((now - entity.client_local_ts - entity.server_delay) * 0.5);
    const double offset = static_cast<double>(half) + entity.server_local_ts - now;
    DottingLog::instance()->setTimeOffset(static_cast<qint64>(offset));
    return true;
}

// Both values are taken over from any answer that is valid JSON; after a syntax error the ones
// AppContext already holds stay.
bool StudentStartupAnswers::applyLateCountDown(const QString &response)
{
    qInfo("slot_onLateCountDownSuccess...");
    QJsonDocument doc;
    if (!parseAnswer(response, doc))
        return false;
    LateCountDownConfig config;
    parseLateCountDownResponse(doc.object(), config);
    qInfo().noquote()
        << QStringLiteral("slot_onLateCountDownSuccess show:%1, limit:%2").arg(config.show).arg(config.limit);
    AppContext::instance()->setShowLateCountDown(config.show);
    AppContext::instance()->setLateLimitTime(config.limit);
    return true;
}

bool StudentStartupAnswers::applyClassMsgForStudent(const QString &response)
{
    qInfo().noquote() << QStringLiteral("newchat: response: %1").arg(maskSecrets(response));
    ClassMsgListResponse answer;
    if (!parseClassMsgForStudentResponse(response, answer))
        return false;
    GlobalDataMgr::instance()->setMsgForStudentList(chatPhrases(answer.data));
    return true;
}

// The order inside the pair counts: Chinese first, English second. The list keeps the order of the
// answer.
CommonMsgList StudentStartupAnswers::chatPhrases(const QVector<ClassMsgEntity> &entities)
{
    CommonMsgList phrases;
    for (const ClassMsgEntity &entity : entities)
        phrases.append({entity.content_cn, entity.content_en});
    return phrases;
}

void StudentStartupAnswers::clickedJoinClass(BaseCourseMainWidget *window, const BookedCourseDetail &courseInfo)
{
    window->joinClass(courseInfo.id);
    qDebug().noquote() << "slot_clickedJoinClass classId:" << courseInfo.id;
}

// The caller's flag and the lesson's own text must both say there is a recording. "1" writes the
// event; "0", an empty text or "yes" does not, since the last two fail the conversion.
void StudentStartupAnswers::clickedVideoPlayback(
    bool hasVideoPlayback, const BookedCourseDetail &courseInfo, qint64 nowMs)
{
    bool ok = false;
    const int hasVideo = courseInfo.has_play_back_video.toInt(&ok, 10);
    if (!hasVideoPlayback || !ok || hasVideo == 0)
        return;
    // The event time is the local clock moved by the stored offset, for example 10200 + 4880 =
    // 15080.
    EventRecord(402, QStringLiteral("class_look_record_screen_click"))
        .text(QStringLiteral("room"), courseInfo.id)
        .number(QStringLiteral("timestamp"), nowMs + DottingLog::instance()->timeOffset())
        .write();
}
