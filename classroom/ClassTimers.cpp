/*
 * Runs the clocks of a class: the countdown to its start, the heartbeats reporting its length, the
 * Beijing clock, and the countdown for a late teacher. updateTchTime drives the time before the
 * class and starts the heartbeat timers; from then on reportClassDuration computes the length and
 * recordClassNowTime stores progress and reports the end once. Both need the real begin time,
 * which the answer to the pre-class report brings. Counters and once-only flags live in m_clocks,
 * while times shared with other parts live in the session's state. Results leave as signals
 * emitted on the session.
 */
#include "classroom/ClassTimers.h"

#include "classroom/ClassRunData.h"
#include "classroom/ClassSession.h"
#include "core/Clock.h"
#include "core/JsonText.h"
#include "core/TextCut.h"
#include "core/TimeUtil.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/TeacherApis.h"
#include "session/AppContext.h"
#include "signal/MqttImSdk.h"
#include "widgets/TranslatedText.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTimer>
#include <QtDebug>

namespace {

// An hour before the begin time the heartbeats start; one pre-class report falls in 3300..3540 s before it.
constexpr qint64 kHeartbeatLeadSecs = 3600;
constexpr qint64 kPreReportFromSecs = 3300;
constexpr qint64 kPreReportToSecs = 3540;
// Marks the pre-class report as answered, so no other is made.
constexpr int kPreReportAnswered = 61;

// The "data" object of a REST answer, or nothing when the text is no JSON object.
bool readAnswerData(const QString &response, QJsonObject &data)
{
    // Succeeds for any JSON object, even one without "data": the caller then gets an empty object
    // and must cope with missing values. The logged text is cut, so a long answer cannot flood the
    // log.
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(leftWhole(response, 512)));
        return false;
    }
    data = document.object().value(QLatin1String("data")).toObject();
    return true;
}

} // namespace

// The pointer timers are children of the session and are deleted with it, whereas
// beijingClockTimer is a member of this object.
ClassTimers::ClassTimers(ClassSession &session)
    : lateCountdownTimer(new QTimer(&session))
    , durationReportTimer(new QTimer(&session))
    , recordNowTimer(new QTimer(&session))
    , teacherClockTimer(new QTimer(&session))
    , studentClockTimer(new QTimer(&session))
    , m_session(session)
{
    lateCountdownTimer->setObjectName(QStringLiteral("lateCountdownTimer"));
    lateCountdownTimer->setInterval(kLateCountdownMs);
    // Gets no interval here, because startHeartbeat reads it from AppContext when the timer
    // starts.
    durationReportTimer->setObjectName(QStringLiteral("durationReportTimer"));
    recordNowTimer->setObjectName(QStringLiteral("recordNowTimer"));
    recordNowTimer->setInterval(kRecordNowMs);
    teacherClockTimer->setObjectName(QStringLiteral("teacherClockTimer"));
    teacherClockTimer->setInterval(kTeacherClockMs);
    studentClockTimer->setObjectName(QStringLiteral("studentClockTimer"));
    beijingClockTimer.setObjectName(QStringLiteral("beijingClockTimer"));
    beijingClockTimer.setInterval(kBeijingClockMs);
}

// The earlier leave time is loaded before the clock starts, so the first count already leaves out
// the teacher's absence.
void ClassTimers::startTeacherClock()
{
    loadClassDuration();
    askRealBeginTimeOnEntry();
    qInfo() << "classduration:start pUpdateTchTimer";
    teacherClockTimer->start(kTeacherClockMs);
}

// Updates at once instead of waiting for the first tick. For a student the text is then replaced
// by an empty one and the timer is not started.
void ClassTimers::startBeijingClock()
{
    updateBeijingClock();
    if (m_session.isStudent())
        emit m_session.beijingClockChanged(QString());
    else
        beijingClockTimer.start(kBeijingClockMs);
}

qint64 ClassTimers::nowMs() const
{
    return m_session.nowMs();
}

int ClassTimers::heartbeatIntervalMs() const
{
    return AppContext::instance()->heartBeatInterval();
}

// The division drops the fraction toward zero: an offset of -1500 ms moves the clock back by 1 s,
// not 2.
qint64 ClassTimers::serverNowSecs() const
{
    return nowSecs() + m_session.serverOffsetMs() / 1000;
}

// Time left as minutes and seconds: 125 s left gives "02:05". A negative count is taken as 0 and
// shows the full length; at or beyond the full length it stays at "00:00".
QString ClassTimers::remainingText(int seconds)
{
    if (seconds >= ClassSession::kClassSeconds)
        return QStringLiteral("00:00");
    const int left = ClassSession::kClassSeconds - qMax(seconds, 0);
    return zeroPad(left / 60, 2) + QLatin1Char(':') + zeroPad(left % 60, 2);
}

// Estimates the way back as half of the round trip without the server's own delay, and adds it to
// the server's time. Sent at 1000, answered at 1100, delay 20 and server time 5060: half is 40,
// and 40 + 5060 - 1100 gives an offset of 4000 ms.
qint64 ClassTimers::serverOffsetMs(double nowMs, double clientLocalTs, double serverLocalTs, double serverDelay)
{
    const auto half = qint64((nowMs - clientLocalTs - serverDelay) * 0.5);
    return qint64(double(half) + serverLocalTs - nowMs);
}

// Starts the reporting and the recording timers together. Callers check heartbeatStarted first,
// since starting a running timer again would restart its interval.
void ClassTimers::startHeartbeat()
{
    durationReportTimer->start(heartbeatIntervalMs());
    recordNowTimer->start(recordNowTimer->interval());
    m_clocks.heartbeatStarted = true;
    qInfo() << "slot_updateTchTime heartbeat timer start.";
}

// Reports a length of 0; what matters is the answer, which carries the real begin time.
void ClassTimers::sendPreClassReport()
{
    EntityNetworkReplyHolder *reply
        = m_session.teacherApis()->backupHeartbeat(&m_session, m_session.classId().toInt(), 0);
    if (reply != nullptr) {
        QObject::connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, &m_session,
            [this](const QString &response) { onPreClassReported(response); });
        QObject::connect(reply, &EntityNetworkReplyHolder::signal_onFailure, &m_session,
            [this](const BaseEntity &entity) { onReportFailed(entity); });
    }
    // Counted at sending, not at the answer, so the ticks that follow inside the window do not
    // send another.
    ++m_clocks.preClassReportCount;
}

void ClassTimers::askRealBeginTimeOnEntry()
{
    // The clock's tick asks 55-59 minutes before the class; a class entered later would never learn
    // the real begin time, and its clock would stand at the full length.
    if (m_session.state().realBeginTime != 0 || m_clocks.preClassReportCount != 0)
        return;
    // Positive before the class, negative after its begin. Entering 3400 s ahead leaves the
    // question to the tick in updateTchTime; entering 2400 s ahead, or after the begin, asks at
    // once.
    const qint64 secondsBefore = m_session.classInfo().begin_time.toLongLong() - serverNowSecs();
    if (secondsBefore >= kPreReportFromSecs)
        return;
    qInfo().noquote() << QStringLiteral("classduration: no real begin time at entry, %1 s to the begin time; asking it")
                             .arg(secondsBefore);
    sendPreClassReport();
}

// One tick of the teacher's clock. At 3590 s before the begin it starts the heartbeat, at 3500 s
// it also sends the pre-class report if none was sent, and each time it emits the countdown text.
// From the begin time on it makes sure the heartbeat runs, announces the class clock once and
// stops its own timer.
void ClassTimers::updateTchTime()
{
    const qint64 d = serverNowSecs() - m_session.classInfo().begin_time.toLongLong();
    if (d < 0) {
        const qint64 h = -d;
        if (h <= kHeartbeatLeadSecs && !m_clocks.heartbeatStarted)
            startHeartbeat();
        if (h >= kPreReportFromSecs && h <= kPreReportToSecs && m_clocks.preClassReportCount == 0)
            sendPreClassReport();
        emit m_session.startCountdownChanged(QStringLiteral(" This class will start in ") + formatClockTime(uint(h)));
        return;
    }
    if (!m_clocks.heartbeatStarted)
        startHeartbeat();
    emit m_session.classClockStarted();
    teacherClockTimer->stop();
}

// Stores the real begin time, which the duration reports and the progress count wait for. An
// unreadable answer returns early and leaves the stored time unchanged.
void ClassTimers::onPreClassReported(const QString &response)
{
    qInfo() << "slot_onSuccess_sendClassDuration";
    QJsonObject data;
    if (!readAnswerData(response, data)) {
        qCritical() << "from json to AgoraInfo failed";
        return;
    }
    // Accepts a number or a string of digits. A missing field becomes an empty string, converts to
    // 0 and so also means "not begun".
    const QJsonValue begin = data.value(QLatin1String("real_begin_time"));
    // A value that is no number is taken as "not begun", never as a wrapped huge time.
    const double seconds = begin.isDouble() ? begin.toDouble() : begin.toString().toDouble();
    m_session.state().realBeginTime = seconds > 0 && seconds < 4294967296.0 ? qint64(seconds) : 0;
    m_clocks.preClassReportCount = kPreReportAnswered;
    qInfo().noquote()
        << QStringLiteral("slot_onSuccess_sendClassDuration nRealBeginTime: %1").arg(m_session.state().realBeginTime);
}

void ClassTimers::onReportFailed(const BaseEntity &entity)
{
    qCritical().noquote() << QStringLiteral("slot_onFailure_sendClassDuration failured, errCode:%1, errMsg:%2")
                                 .arg(entity.errorCode)
                                 .arg(entity.errorMsg);
}

// One heartbeat over MQTT: 0 while the class has not begun, otherwise the time since the real
// begin without the teacher's absences, kept between 0 and kClassSeconds. With a real begin of
// 1000, a server time of 1600 and 100 s of leave it sends 500.
void ClassTimers::reportClassDuration()
{
    const qint64 local = nowSecs();
    const qint64 offsetMs = m_session.serverOffsetMs();
    const qint64 s = local + offsetMs / 1000;
    MqttImSdk *mqtt = m_session.mqtt();
    const qint64 realBegin = m_session.state().realBeginTime;
    if (realBegin == 0 || s < 0 || s <= realBegin) {
        const int ret = mqtt->sendTchClassDuration(0);
        qInfo().noquote() << QStringLiteral("slot_reportClassDuration class has not begin heartbeat curTime: %1, "
                                            "timelag: %2, nRealBeginTime: %3, ret: %4")
                                 .arg(local)
                                 .arg(offsetMs)
                                 .arg(realBegin)
                                 .arg(ret);
        return;
    }
    // Kept uncapped: recordClassNowTime compares it with the class length and with
    // kFinishNoticeSeconds, and only the value sent is limited.
    m_clocks.classDuration = int(s - realBegin - m_clocks.totalLeaveTime);
    const int duration = m_clocks.classDuration;
    if (duration > ClassSession::kClassSeconds) {
        const int ret = mqtt->sendTchClassDuration(ClassSession::kClassSeconds);
        qInfo().noquote() << QStringLiteral("slot_reportClassDuration heartbeat class is over duration: %1, curtime: "
                                            "%2, timelag: %3, totalleavetime: %4, ret: %5")
                                 .arg(ClassSession::kClassSeconds)
                                 .arg(local)
                                 .arg(offsetMs)
                                 .arg(m_clocks.totalLeaveTime)
                                 .arg(ret);
        return;
    }
    const int ret = mqtt->sendTchClassDuration(qMax(duration, 0));
    qInfo().noquote() << QStringLiteral("slot_reportClassDuration heartbeat class is processing duration: %1, "
                                        "curtime: %2, timelag: %3, totalleavetime: %4, ret: %5")
                             .arg(duration)
                             .arg(local)
                             .arg(offsetMs)
                             .arg(m_clocks.totalLeaveTime)
                             .arg(ret);
}

// One tick of the recording timer. It notes the present time, refreshes the progress, and handles
// the end of the class. Before the real begin is known and passed it does nothing, so no leave
// time is noted for a class that has not begun.
void ClassTimers::recordClassNowTime()
{
    const qint64 s = serverNowSecs();
    const qint64 realBegin = m_session.state().realBeginTime;
    if (realBegin == 0 || s <= realBegin)
        return;
    if (ClassRunData *store = m_session.state().runData.get()) {
        // Noted on every tick, so the last value stands for the moment the teacher left. It is
        // local time without the server offset, because loadClassDuration subtracts it from local
        // time.
        store->setValue(ClassRunData::lastLeaveKey(), nowSecs());
        // Counting from 1, two ticks only raise the counter and the third saves and sets it back
        // to 1, so the store is saved on every third tick.
        if (m_clocks.runDataTick <= 2) {
            ++m_clocks.runDataTick;
        } else {
            m_clocks.runDataTick = 1;
            store->save();
        }
    }
    m_clocks.classOriginCount = int(s - m_clocks.totalLeaveTime - realBegin);
    updateClassProgress(m_clocks.classOriginCount);

    // Judged by classDuration, which reportClassDuration sets, and not by the count just computed;
    // the end is therefore noticed only after a heartbeat has passed the full length.
    if (!m_clocks.finishReported && m_clocks.classDuration >= ClassSession::kClassSeconds) {
        qInfo() << "slot_recordClassNowTime heartbeat has finish class.";
        EntityNetworkReplyHolder *reply = m_session.teacherApis()->backupHeartbeat(
            &m_session, m_session.classId().toInt(), ClassSession::kClassSeconds);
        if (reply != nullptr) {
            QObject::connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, &m_session,
                [] { qInfo() << "slot_onSuccess_sendClassDuration"; });
            QObject::connect(reply, &EntityNetworkReplyHolder::signal_onFailure, &m_session,
                [this](const BaseEntity &entity) { onReportFailed(entity); });
        }
        // Set whether or not a reply object came back, so the full length is reported here just
        // once.
        m_clocks.finishReported = true;
    }
    if (!m_clocks.finishNoticeShown && m_clocks.classDuration > kFinishNoticeSeconds) {
        m_clocks.finishNoticeShown = true;
        emit m_session.classFinishedNotice();
    }
}

// Clips the shown progress at the class length. The near-end style is remembered: once reached, it
// stays even if a later count is smaller, for instance after a correction of the server offset.
void ClassTimers::updateClassProgress(int seconds)
{
    if (seconds < 0)
        return;
    if (seconds >= kNearEndSeconds)
        m_clocks.progressStyleSet = true;
    emit m_session.classProgressChanged(qMin(seconds, ClassSession::kClassSeconds), m_clocks.progressStyleSet);
}

void ClassTimers::updateBeijingClock()
{
    // The Beijing offset is added to the time itself and the sum is formatted as UTC, so the
    // computer's own time zone has no influence on the text.
    const qint64 ms = nowMs() + qint64(kBeijingOffsetSecs) * 1000 + m_session.state().serverTimeOffsetMs;
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    m_clocks.beijingClockText
        = QStringLiteral("BJT ") + time.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  ");
    emit m_session.beijingClockChanged(m_clocks.beijingClockText);
}

// Replaces the session's offset with an estimate from the answer. A missing or non-positive server
// time would give a huge false offset, so the old one is kept.
void ClassTimers::onServerTime(const QString &response)
{
    QJsonObject data;
    if (!readAnswerData(response, data))
        return;
    const auto number = [&data](const char *key) {
        const QJsonValue value = data.value(QLatin1String(key));
        return value.isDouble() ? value.toDouble() : value.toString().toDouble();
    };
    const double serverTs = number("server_local_ts");
    if (serverTs <= 0) {
        qWarning() << "Time/now answer without server_local_ts: offset kept";
        return;
    }
    m_session.setServerOffset(
        serverOffsetMs(double(nowMs()), number("client_local_ts"), serverTs, number("server_delay")));
    qInfo().noquote() << QStringLiteral("server time offset %1 ms").arg(m_session.state().serverTimeOffsetMs);
}

void ClassTimers::startLateCountdown()
{
    // Read before the check below, since teacherJoined looks at this flag as well when the teacher
    // comes.
    m_clocks.lateLogicEnabled = AppContext::instance()->isShowLateCountDown();
    qInfo().noquote() << QStringLiteral("countdown: bEnableLateLogic = %1").arg(int(m_clocks.lateLogicEnabled));
    // The count-down is for a teacher who has not come yet; her join may come before the own one.
    if (m_session.state().teacherCame) {
        qInfo("countdown: the teacher is already in the class");
        return;
    }
    if (m_clocks.lateLogicEnabled)
        lateCountdownTimer->start(lateCountdownTimer->interval());
}

void ClassTimers::stopTeacherCountdown()
{
    emit m_session.teacherCountdownChanged(0, false);
    emit m_session.teacherCountdownTextChanged(QString());
}

void ClassTimers::teacherJoined()
{
    // Set before the return, so that a startLateCountdown coming after the join still learns that
    // she is here.
    m_session.state().teacherCame = true;
    if (!m_clocks.lateLogicEnabled)
        return;
    lateCountdownTimer->stop();
    stopTeacherCountdown();
    qInfo() << "slot_onChannelUserJoined countdown is stop";
    // Joining before the scheduled begin stops the countdown too, but does not count as an arrival
    // during the class.
    if (nowSecs() > m_session.classInfo().begin_time.toLongLong())
        m_session.state().teacherArrived = true;
}

// One tick of the late countdown. Ticks before the scheduled begin change nothing; the first one
// after it works out the limit, and each further one takes a second off and emits the rest, never
// below 0.
void ClassTimers::updateDownCount()
{
    if (m_session.state().teacherCame) {
        // A teacher who came and stepped out is not late: the count-down is over for this class.
        lateCountdownTimer->stop();
        stopTeacherCountdown();
        return;
    }
    const qint64 begin = m_session.classInfo().begin_time.toLongLong();
    if (nowSecs() < begin)
        return;
    if (!m_clocks.countdownStarted) {
        m_clocks.lateLimitedTime = AppContext::instance()->lateLimitTime();
        const qint64 realBegin = m_session.classInfo().real_begin_time;
        // Time between the scheduled and the real begin, taken off the limit. With a begin of
        // 1000, a real begin of 1120 and a limit of 900, 780 s are left if that fits in
        // kLateWindowSeconds, and this same tick already emits 779. An unknown real begin takes
        // off nothing.
        const qint64 diff = realBegin > begin ? realBegin - begin : 0;
        qInfo().noquote() << QStringLiteral(
            "slot_updateDownCount nLateLimtedTime:%1, diffBeginTime:%2, realbegintime:%3 ")
                                 .arg(m_clocks.lateLimitedTime)
                                 .arg(diff)
                                 .arg(realBegin);
        // A real begin that is known but not later than the schedule, or later by more than the
        // window, ends the countdown before anything is shown.
        if (realBegin != 0 && (diff <= 0 || diff > kLateWindowSeconds)) {
            lateCountdownTimer->stop();
            return;
        }
        const qint64 left = m_clocks.lateLimitedTime - diff;
        m_clocks.lateLimitedTime = left <= kLateWindowSeconds ? int(left) : 0;
        emit m_session.teacherCountdownTextChanged(translated("coursewillcancel"));
        m_clocks.countdownStarted = true;
    }
    if (m_session.state().teacherArrived) {
        stopTeacherCountdown();
        return;
    }
    m_clocks.lateLimitedTime = m_clocks.lateLimitedTime > 0 ? m_clocks.lateLimitedTime - 1 : 0;
    emit m_session.teacherCountdownChanged(qMax(m_clocks.lateLimitedTime, 0), true);
}

// Ends the student's clock one class length after the scheduled begin; the real begin plays no
// part. Stopping the timer keeps the signal from repeating.
void ClassTimers::updateStuTime()
{
    if (nowSecs() < m_session.classInfo().begin_time.toLongLong() + ClassSession::kClassSeconds)
        return;
    emit m_session.studentClassOver();
    studentClockTimer->stop();
}

void ClassTimers::classCancel()
{
    qInfo() << "slot_classCancel...";
    if (!m_session.isStudent())
        return;
    stopTeacherCountdown();
    emit m_session.teacherAlert(translated("classcanceled"));
}

// Restores the teacher's absence when she enters a class that has already begun. With a local time
// of 5000, an offset of 10 s, a real begin of 4000, a last leave at 4900 and 60 s of earlier
// leave, the total becomes 60 + 100 = 160 and the count 5010 - 4000 - 160 = 850.
void ClassTimers::loadClassDuration()
{
    const qint64 now = nowSecs();
    const qint64 offset = m_session.serverOffsetMs() / 1000;
    if (m_session.state().realBeginTime == 0) {
        qCritical() << "classduration:nRealBeginTime is 0, return";
        return;
    }
    if (now + offset <= m_session.state().realBeginTime) {
        qInfo() << "classduration: cur time < class time";
        return;
    }
    m_clocks.teacherLastLeaveTime = m_session.state().runData != nullptr
        ? m_session.state().runData->value(ClassRunData::lastLeaveKey()).toLongLong()
        : 0;
    qInfo("classduration:nTchLastLeaveTime:%lld", m_clocks.teacherLastLeaveTime);
    // No run data, or no leave time in it, means no earlier stay to account for, so the total is
    // left alone.
    if (m_clocks.teacherLastLeaveTime == 0)
        return;
    const qint64 lastTotal = m_session.state().runData != nullptr
        ? m_session.state().runData->value(ClassRunData::totalLeaveKey()).toLongLong()
        : 0;
    m_clocks.totalLeaveTime = lastTotal + (now - m_clocks.teacherLastLeaveTime);
    // Written back so that the next entry adds its absence to this total instead of starting over.
    if (m_session.state().runData != nullptr)
        m_session.state().runData->setValue(ClassRunData::totalLeaveKey(), m_clocks.totalLeaveTime);
    m_clocks.classOriginCount = int(now + offset - m_session.state().realBeginTime - m_clocks.totalLeaveTime);
    qInfo("classduration:lastTotalLeaveTime:%lld, totalleavetime:%lld, nClassOriginCount:%d", lastTotal,
        m_clocks.totalLeaveTime, m_clocks.classOriginCount);
}

// Stops both heartbeat timers and sends the last known length, capped at the class length, as a
// final report. The flag makes a second call do nothing and lets startHeartbeat run again later.
void ClassTimers::stopHeartbeat()
{
    if (!m_clocks.heartbeatStarted)
        return;
    durationReportTimer->stop();
    recordNowTimer->stop();
    m_clocks.heartbeatStarted = false;
    qInfo() << "slot_updateTchTime heartbeat timer stop.";
    const int reported = qMin(m_clocks.classDuration, ClassSession::kClassSeconds);
    // The reply is kept in m_clocks, as no handlers are connected to it here.
    m_clocks.heartbeatReply
        = m_session.teacherApis()->backupHeartbeat(&m_session, m_session.classId().toInt(), reported);
    qInfo().noquote() << QStringLiteral("leaveVideoChannel heartbeat %1").arg(m_clocks.classDuration);
}
