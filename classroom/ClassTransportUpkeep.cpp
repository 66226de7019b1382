/*
 * Keeps a class's three messaging links logged in: MQTT, Agora RTM and Tencent IM. loginAll starts
 * them and logoutAll ends them; in between, the transports' signals arrive here and are logged,
 * followed by a channel join or answered with a delayed new login. MQTT and RTM each have a
 * single-shot retry timer, and only MQTT's signals report the class link as lost. Re-entering the
 * class first logs out of MQTT; while m_reEnterPending is set, MQTT failures start no reconnect,
 * and the logout's end triggers the re-entry.
 */
#include "classroom/ClassTransportUpkeep.h"

#include "classroom/ClassSession.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/EventRecord.h"
#include "core/GlobalDataMgr.h"
#include "net/HttpMgr.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserListRoster.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttBroker.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "widgets/TranslatedText.h"

#include <QtDebug>

// Both timers are single-shot: one failure buys one new try, and it takes another failure signal
// to arm the timer again.
ClassTransportUpkeep::ClassTransportUpkeep(ClassSession &session)
    : m_session(session)
{
    for (QTimer *timer : {&m_mqttReconnect, &m_rtmRelogin}) {
        timer->setSingleShot(true);
        timer->setInterval(m_retryDelayMs);
    }
    m_mqttReconnect.setObjectName(QStringLiteral("mqttReconnectTimer"));
    m_rtmRelogin.setObjectName(QStringLiteral("rtmReloginTimer"));
    connect(&m_mqttReconnect, &QTimer::timeout, this, &ClassTransportUpkeep::slot_onMqttReconnectTimer);
    connect(&m_rtmRelogin, &QTimer::timeout, this, &ClassTransportUpkeep::slot_onImReLoginTimer);
}

ClassTransportUpkeep::~ClassTransportUpkeep()
{
    // The connection handles are kept because the RTM login slot is a lambda, which
    // Qt::UniqueConnection cannot guard against duplicates; dropping them by handle works for
    // lambdas and member slots alike.
    disconnectAll(m_rtmConnections);
    disconnectAll(m_tencentConnections);
}

// The stored value is also the one the log lines print, so it has to change together with the
// timers. A timer already running starts over with the new interval.
void ClassTransportUpkeep::setRetryDelayMs(int ms)
{
    m_retryDelayMs = ms;
    for (QTimer *timer : {&m_mqttReconnect, &m_rtmRelogin})
        timer->setInterval(ms);
}

// Disconnecting a handle whose connection is already gone does nothing, and the list is emptied
// afterwards, so repeated calls are harmless.
void ClassTransportUpkeep::disconnectAll(QVector<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &c : qAsConst(connections))
        QObject::disconnect(c);
    connections.clear();
}

void ClassTransportUpkeep::writeRoomEvent(int id, const char *name, const QString &room)
{
    EventRecord(id, QLatin1String(name)).text(QStringLiteral("room"), room).write();
}

// The same record as the shorter overload plus the error code as a number: id 455 with code 7
// yields the room text and error_code 7.
void ClassTransportUpkeep::writeRoomEvent(int id, const char *name, const QString &room, int errorCode)
{
    EventRecord(id, QLatin1String(name))
        .text(QStringLiteral("room"), room)
        .number(QStringLiteral("error_code"), errorCode)
        .write();
}

// ---- MQTT --------------------------------------------------------------------------------------

void ClassTransportUpkeep::connectMqtt()
{
    // May be called for each login: the unique flag refuses a second identical connection, so no
    // slot runs twice for one signal. That works only because these are member functions and not
    // lambdas.
    MqttImSdk *mqtt = m_session.mqtt();
    using U = ClassTransportUpkeep;
    connect(mqtt, &MqttImSdk::signal_loginSuccess, this, &U::mqttLoginSuccess, Qt::UniqueConnection);
    connect(mqtt, &MqttImSdk::signal_loginFailure, this, &U::mqttLoginFailure, Qt::UniqueConnection);
    connect(mqtt, &MqttImSdk::signal_logoutSuccess, this, &U::mqttLogoutSuccess, Qt::UniqueConnection);
    connect(mqtt, &MqttImSdk::signal_connectionLost, this, &U::mqttConnectionLost, Qt::UniqueConnection);
    connect(mqtt, &MqttImSdk::signal_joinChannelSuccess, this, &U::mqttChannelJoined, Qt::UniqueConnection);
    connect(mqtt, &MqttImSdk::signal_joinChannelFailure, this, &U::mqttJoinFailure, Qt::UniqueConnection);
    connect(mqtt, &MqttImSdk::signal_linkInDoubt, this, &U::mqttLinkInDoubt, Qt::UniqueConnection);
}

void ClassTransportUpkeep::mqttLinkInDoubt()
{
    // The transport finds out why the broker ended the connection and reports how it ended; the class is cut off
    // meanwhile, and nothing reconnects before that report.
    if (!m_reEnterPending)
        setClassLinkDown(true);
}

void ClassTransportUpkeep::mqttChannelJoined()
{
    // Each topic's acknowledgement comes on its own: the class hears its members only on the class topic and its
    // own messages only on the peer topic, so the link is back with both.
    if (m_session.mqtt()->isInChannel()) {
        // The link is marked as back before classTopicsJoined goes out, so its listeners already
        // find the link up. After a join with no loss before it, the first call changes nothing
        // and only the second signal is sent.
        setClassLinkDown(false);
        emit classTopicsJoined();
    }
}

void ClassTransportUpkeep::mqttJoinFailure(int errCode, const QString &errMsg)
{
    // During a re-entry the class is being left anyway, so a topic that was not joined needs no
    // reconnect.
    if (m_reEnterPending)
        return;
    // Connected but not in the class: the same as a lost connection, and the same way back.
    qCritical().noquote()
        << QStringLiteral("newMqtt: a topic of the class was not joined, code:%1, msg:%2").arg(errCode).arg(errMsg);
    setClassLinkDown(true);
    // The retry does not just join again: its timer slot builds a new client and logs in, and the
    // join follows from the login's success.
    scheduleMqttReconnect();
}

// Emits on a change only, so a row of failed retries tells the listeners once. The signal carries
// the opposite sense of the parameter: down = true sends classLinkChanged(false).
void ClassTransportUpkeep::setClassLinkDown(bool down)
{
    if (m_classLinkDown == down)
        return;
    m_classLinkDown = down;
    qInfo().noquote() << (down ? QStringLiteral("the class link is down") : QStringLiteral("the class link is back"));
    emit classLinkChanged(!down);
}

void ClassTransportUpkeep::scheduleMqttReconnect()
{
    // Starting an active QTimer would restart its wait, so failures arriving in quick succession
    // could push the reconnect back again and again. With a delay of 3000 ms and failures at 0 and
    // 2000 ms, the try comes at 3000, not at 5000.
    if (m_mqttReconnect.isActive()) {
        qInfo() << "newMqtt:reconnect already pending";
        return;
    }
    qInfo() << "newMqtt:reconnectMqtt";
    qWarning("newMqtt:reconnectMqtt %d milliseconds later", m_retryDelayMs);
    m_mqttReconnect.start();
}

// Stops the MQTT and the RTM timer alike. logoutAll calls it before leaving the class on MQTT, so
// no pending retry can log in again behind the logout.
void ClassTransportUpkeep::stopRetries()
{
    m_mqttReconnect.stop();
    m_rtmRelogin.stop();
    // The class is being left: no retry will bring the link back, and none is needed.
    setClassLinkDown(false);
}

// A login alone does not put the client into the class; the join asked for here is answered by
// mqttChannelJoined or mqttJoinFailure. The same path serves the first login and every reconnect.
void ClassTransportUpkeep::mqttLoginSuccess(const QString &uid)
{
    m_session.mqtt()->joinChannel(m_session.classId(), uid);
}

void ClassTransportUpkeep::mqttLogoutSuccess()
{
    // A logout outside a re-entry, such as the one from logoutAll, needs no further step.
    if (!m_reEnterPending)
        return;
    qInfo() << "<reEnterClassroom> logout mqtt success.";
    finishReEnter();
}

void ClassTransportUpkeep::finishReEnter()
{
    // Cleared before the signal goes out, so a login started by the signal's handler already gets
    // the normal failure handling and its retries. It also keeps a later logout report from asking
    // for the re-entry twice.
    m_reEnterPending = false;
    qInfo("signalReEnterClassroom");
    emit m_session.reEnterRequested();
}

// Outside a re-entry this marks the link down and arms the reconnect; during one it counts as the
// end of the logout, just like mqttLogoutSuccess.
void ClassTransportUpkeep::mqttConnectionLost(const QString &cause)
{
    qCritical().noquote() << "newMqtt: slot_mqtt_connectionLost " + cause;
    if (!m_reEnterPending) {
        setClassLinkDown(true);
        scheduleMqttReconnect();
        return;
    }
    // The library may report the connection lost instead of the logout it was asked for: the
    // connection is gone either way, so the re-entry goes on.
    qInfo() << "<reEnterClassroom> connection lost while logging out";
    finishReEnter();
}

void ClassTransportUpkeep::mqttLoginFailure(int errCode, const QString &errMsg)
{
    qCritical().noquote() << "newMqtt:slot_mqtt_loginFailure" << errCode << errMsg;
    // Checked before the link is marked down, so a deliberate re-entry is not shown as an outage.
    // The flag stays set, as the logout's own report has yet to finish the re-entry.
    if (m_reEnterPending) {
        qInfo() << "<reEnterClassroom> no reconnect while re-entering";
        return;
    }
    // Refused by the broker, held back after its refusals, or no broker reached: the class is cut off as after a
    // lost connection, the first connect of the class included.
    setClassLinkDown(true);
    // A shipped build that may use none of the login answer's brokers would retry in vain every few
    // seconds: the user is told instead, once.
    if (apiEnvType() != 0 && !MqttBroker::anyAllowed(GlobalDataMgr::instance()->mqttAddrList())) {
        qCritical() << "newMqtt: every broker of the login answer is refused, no reconnect";
        // The flag limits only the notice: later refusals are still logged as critical, but the
        // user is not told again.
        if (!m_brokersRefusedShown) {
            m_brokersRefusedShown = true;
            emit m_session.noticeRequested(translated("messageServerRefused"), kRefusedNoticeSeconds);
        }
        // No timer is armed on this path, so the link stays marked down and no new login follows
        // from here.
        return;
    }
    scheduleMqttReconnect();
}

// Replaces the client: the old one is destroyed, a new one is set up for the uid, and only then
// does the login run. The signals belong to the MqttImSdk object, which stays the same, so
// connectMqtt is not needed again. The single-shot timer is already inactive when this runs, so a
// failed login can arm it for the next try.
void ClassTransportUpkeep::slot_onMqttReconnectTimer()
{
    qWarning() << "newMqtt:start mqtt reconnect";
    MqttImSdk *mqtt = m_session.mqtt();
    const QString uid = GlobalCurrentUser::uid();
    mqtt->destroyClient();
    mqtt->init(uid);
    // The web session id is read at the time of the retry, not remembered from the first login, so
    // a changed one is used.
    mqtt->login(m_session.classId(), uid, m_session.http()->getPhpSessionId());
    qWarning() << "newMqtt:end mqtt reconnect";
}

// Starts the re-entry but does not finish it: reEnterRequested follows once mqttLogoutSuccess or
// mqttConnectionLost reports the connection gone.
void ClassTransportUpkeep::reEnterClass()
{
    // Set before leaveClass, because the answer to the logout is told apart from an ordinary one
    // by this flag alone.
    m_reEnterPending = true;
    // A reconnect still pending from an earlier loss would otherwise log in again in the middle of
    // the logout.
    m_mqttReconnect.stop();
    setClassLinkDown(false);
    qInfo() << "<reEnterClassroom> start logout mqtt";
    m_session.mqtt()->leaveClass();
}

// ---- RTM ---------------------------------------------------------------------------------------

void ClassTransportUpkeep::rtmLogin(bool enable, const QString &rtmToken)
{
    // The connections are dropped in both cases. For a logout this means that signals caused by
    // leaving do not reach this object, so a disconnect report cannot schedule a relogin for a
    // link ended on purpose.
    qInfo() << "Agora im login signal value is:" << enable;
    AgoraIMRtmMgr *rtm = m_session.rtm();
    // Every login replaces the last one's connections, so no slot runs twice for one signal.
    disconnectAll(m_rtmConnections);
    if (!enable) {
        rtm->leaveChannel();
        rtm->logout();
        // A relogin armed by an earlier failure would otherwise bring RTM back after the logout.
        m_rtmRelogin.stop();
        return;
    }
    using U = ClassTransportUpkeep;
    // The lambda is there to drop the signal's second argument, which rtmLoginSuccess does not
    // take. The slots are connected before the login call below, so even an answer sent during
    // that call is heard.
    m_rtmConnections << connect(
        rtm, &AgoraIMRtmMgr::signal_onLoginSuccess, this, [this](uint32_t uid, int) { rtmLoginSuccess(uid); })
                     << connect(rtm, &AgoraIMRtmMgr::signal_onLoginFailure, this, &U::slot_onRtmLoginFailure)
                     << connect(rtm, &AgoraIMRtmMgr::signal_onNorlmalLogut, this, &U::slot_onRtmLogout)
                     << connect(rtm, &AgoraIMRtmMgr::signal_onDisconnected, this, &U::slot_ontRtmDisconnected)
                     << connect(rtm, &AgoraIMRtmMgr::signal_onChannelJoined, this, &U::slot_ontRtmChannelJoined)
                     << connect(rtm, &AgoraIMRtmMgr::signal_onChannelJoinFailed, this, &U::slot_ontRtmChannelJoinFailed)
                     << connect(rtm, &AgoraIMRtmMgr::signal_onChannelLeaved, this, &U::slot_ontRtmChannelLeaved)
                     << connect(rtm, &AgoraIMRtmMgr::signal_onChannelUserJoined, this, &U::slot_ontRtmChannelUserJoined)
                     << connect(
                            rtm, &AgoraIMRtmMgr::signal_onChannelUserLeaved, this, &U::slot_ontRtmChannelUserLeaved);
    rtm->login(GlobalCurrentUser::uid(), rtmToken);
    writeRoomEvent(453, "agora_rtm_login_start", m_session.classId());
}

// Shared by the RTM slots and the older signalling slots. A request made while one is pending adds
// an action log entry but neither a second try nor a longer wait.
void ClassTransportUpkeep::scheduleRelogin()
{
    qWarning() << "User relogin";
    // The roster supplies the uid for the log entry, and without one the relogin is dropped
    // altogether, not only the entry.
    if (m_session.roster() == nullptr) {
        qWarning() << "<relogin> User list is nullptr";
        return;
    }
    ActionLog::instance()->actionNormal(
        QStringLiteral("sig_relogin"), QStringLiteral("{uid:%1}").arg(m_session.roster()->getCurrentUser().uid));
    if (m_rtmRelogin.isActive()) {
        qInfo() << "relogin already pending";
        return;
    }
    qWarning("relogin %d milliseconds later", m_retryDelayMs);
    m_rtmRelogin.start();
}

// Logs in with the token from the session's class info. The connections made by rtmLogin are still
// in place, so success joins the channel again and failure schedules the next relogin.
void ClassTransportUpkeep::slot_onImReLoginTimer()
{
    qWarning() << "start agora rtm relogin";
    m_session.rtm()->login(GlobalCurrentUser::uid(), m_session.classInfo().rtc_sdk_info.rtm_token);
    qWarning() << "end agora rtm relogin";
    writeRoomEvent(249, "agora_signal_relogin", m_session.classId());
}

// ---- Tencent IM --------------------------------------------------------------------------------

void ClassTransportUpkeep::tencentImLogin(bool login, const QString &userSig)
{
    qInfo() << "Tencent im login signal value is : " << login;
    TencentIMSdk *im = m_session.im();
    if (!login) {
        // Logs out before disconnecting, the other way round from rtmLogin, so a logout signal
        // sent during this call still reaches its slot and is logged.
        im->logout();
        disconnectAll(m_tencentConnections);
        return;
    }
    // A second login without a logout in between would otherwise connect the slots twice and write
    // each record twice.
    disconnectAll(m_tencentConnections);
    using U = ClassTransportUpkeep;
    m_tencentConnections << connect(im, &TencentIMSdk::signal_tencentLogin, this, &U::slot_onTencentLogin)
                         << connect(im, &TencentIMSdk::signal_tencentLoginFail, this, &U::slot_onTencentLoginFail)
                         << connect(im, &TencentIMSdk::signal_tencentLogout, this, &U::slot_onTencentLogout)
                         << connect(im, &TencentIMSdk::signal_tencentJoined, this, &U::slot_onTencentChannelJoined)
                         << connect(im, &TencentIMSdk::signal_tencentJoinFail, this, &U::slot_onTencentChannelJoinFail)
                         << connect(im, &TencentIMSdk::signal_tencentLeaved, this, &U::slot_onTencentChannelLeaved)
                         << connect(im, &TencentIMSdk::signal_tencentGroupCreateSuccess, this,
                                &U::slot_onTencentGroupCreateSuccess)
                         << connect(im, &TencentIMSdk::signal_tencentGroupCreateFailed, this,
                                &U::slot_onTencentGroupCreateFailed);
    if (m_session.state().imRoster)
        delete m_session.state().imRoster.data();
    // Built anew for each login, so it wraps the roster the session holds now and not one from an
    // earlier login. It must exist before the login call below, which is given the pointer.
    m_session.state().imRoster = new UserListRoster(m_session.roster(), &m_session);
    im->login(GlobalCurrentUser::uid(), userSig, m_session.state().imRoster.data());
    writeRoomEvent(445, "tencent_signal_login_start", m_session.classId());
}

// ---- Log-only and older slots -------------------------------------------------------------------

void ClassTransportUpkeep::rtmLoginSuccess(quint32 uid)
{
    qInfo().noquote() << "slot_onRtmLoginSuccess, uid: " + QString::number(uid);
    // The channel is joined after every successful login, a relogin included, so a dropped RTM
    // link also finds its way back into the class channel.
    m_session.rtm()->joinChannel(m_session.classId());
    writeRoomEvent(454, "agora_rtm_login_success", m_session.classId());
}

// No tries are counted: while logins keep failing, failure, wait and new login repeat until a
// login succeeds, rtmLogin disables RTM or stopRetries stops the timer.
void ClassTransportUpkeep::slot_onRtmLoginFailure(int errorCode)
{
    qCritical("im:slot_onRtmLoginFailure,ecode:%d", errorCode);
    scheduleRelogin();
    writeRoomEvent(455, "agora_rtm_login_failure", m_session.classId(), errorCode);
}

// A normal logout is only recorded; a relogin is left to the login failure and disconnect slots.
void ClassTransportUpkeep::slot_onRtmLogout()
{
    qWarning() << "slot_onRtmLogout";
    writeRoomEvent(456, "agora_signal_logout", m_session.classId());
}

void ClassTransportUpkeep::slot_ontRtmDisconnected(int ecode)
{
    qCritical("slot_ontRtmDisconnected ecode:%d", ecode);
    scheduleRelogin();
}

void ClassTransportUpkeep::slot_ontRtmChannelJoined(const QString &channelId)
{
    qInfo("im:slot_ontRtmChannelJoined channleId:%s", qUtf8Printable(channelId));
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtm_joinchannel_success"), QStringLiteral("{channelid:%1}").arg(channelId));
    writeRoomEvent(459, "agora_rtm_join_success", channelId);
}

// A failed RTM join is logged and recorded but not retried, and the class link state stays as it
// is, since that follows MQTT.
void ClassTransportUpkeep::slot_ontRtmChannelJoinFailed(const QString &channelId, int ecode)
{
    qCritical().noquote()
        << QStringLiteral("slot_ontRtmChannelJoinFailed, channelId:%1, errorCode: %2").arg(channelId).arg(ecode);
    ActionLog::instance()->actionError(
        QStringLiteral("rtm_joinchannel_failure"), QStringLiteral("{channelid:%1, code:%2}").arg(channelId).arg(ecode));
    writeRoomEvent(460, "agora_rtm_join_failure", channelId, ecode);
}

void ClassTransportUpkeep::slot_ontRtmChannelLeaved(const QString &channelId, int ecode)
{
    qWarning().noquote()
        << QStringLiteral("slot_ontRtmChannelLeaved, channelId:%1, errorCode:%2").arg(channelId).arg(ecode);
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtm_channel_leave"), QStringLiteral("{channelid:%1, code:%2}").arg(channelId).arg(ecode));
}

// A member coming into the RTM channel is only logged here; the roster and the member's row are
// not touched.
void ClassTransportUpkeep::slot_ontRtmChannelUserJoined(const QString &uid)
{
    qInfo().noquote() << QStringLiteral("slot_ontRtmChannelUserJoined, uid:%1").arg(uid);
}

void ClassTransportUpkeep::slot_ontRtmChannelUserLeaved(const QString &uid)
{
    qInfo().noquote() << QStringLiteral("slot_ontRtmChannelUserLeaved, uid:%1").arg(uid);
}

void ClassTransportUpkeep::slot_onTencentLogin(const QString &uid)
{
    qInfo().noquote() << "IM: slot_onTencentLogin, uid: " + uid;
    writeRoomEvent(446, "tencent_signal_login_success", m_session.classId());
}

// Unlike a failed RTM or MQTT login, this arms no retry timer; the code goes to the log and
// nothing else changes.
void ClassTransportUpkeep::slot_onTencentLoginFail(int code)
{
    qCritical().noquote() << "slot_onTencentLoginFail, errorCode: " + QString::number(code);
}

void ClassTransportUpkeep::slot_onTencentLogout(bool isKicked)
{
    // The bool is turned into a number, so the log shows 1 for a kicked user and 0 otherwise.
    qInfo().noquote() << "slo_onTencentLogout value: " + QString::number(int(isKicked));
}

void ClassTransportUpkeep::slot_onTencentChannelJoined(const QString &uid)
{
    qInfo().noquote() << "slot_onTencentChannelJoined, uid: " + uid;
}

void ClassTransportUpkeep::slot_onTencentChannelJoinFail(int code)
{
    qCritical().noquote() << "slot_onTencentChannelJoinFail, errorCode: " + QString::number(code);
}

void ClassTransportUpkeep::slot_onTencentChannelLeaved(const QString &uid)
{
    qInfo().noquote() << "slot_onTencentChannelLeaved, uid: " + uid;
}

void ClassTransportUpkeep::slot_onTencentGroupCreateSuccess()
{
    qInfo() << "slot_onTencentGroupCreateSuccess";
}

void ClassTransportUpkeep::slot_onTencentGroupCreateFailed(int code)
{
    qCritical().noquote() << "slot_onTencentGroupCreateFailed, errorCode: " + QString::number(code);
}

void ClassTransportUpkeep::slot_onTencentGroupDelete(const QString &channelId)
{
    qCritical().noquote() << "slot_onTencentGroupDelete, group id: " + channelId;
}

void ClassTransportUpkeep::imLoginSuccess()
{
    qInfo() << "im:slot_onImLoginSuccess";
    // The older signalling transport has no channel to join in this program.
    writeRoomEvent(246, "agora_signal_login_success", m_session.classId());
}

// Failures of the older signalling transport use the same delayed relogin as RTM, so its timer
// slot logs in to RTM.
void ClassTransportUpkeep::slot_onImLoginFailed(int ecode)
{
    qCritical("im:slot_onImLoginFailed,ecode:%d", ecode);
    scheduleRelogin();
    writeRoomEvent(247, "agora_signal_login_failure", m_session.classId(), ecode);
}

void ClassTransportUpkeep::slot_onDisconnected(int ecode)
{
    qCritical("slot_onDisconnected ecode:%d", ecode);
    scheduleRelogin();
}

void ClassTransportUpkeep::slot_onChannelJoinFailed(const QString &channelId, int ecode)
{
    qDebug().noquote() << QStringLiteral("slot_onChannelJoinFailed, channelId:%1， ecode:%2").arg(channelId).arg(ecode);
    // Written out by hand because this record carries the code as text under "error", while
    // writeRoomEvent would store a number under "error_code". The room is the session's class id;
    // channelId goes to the log only.
    EventRecord(233, QStringLiteral("user_join_room_failure"))
        .text(QStringLiteral("room"), m_session.classId())
        .text(QStringLiteral("error"), QString::number(ecode))
        .write();
}

void ClassTransportUpkeep::slot_onChannelLeaved(const QString &channelId, int ecode)
{
    qDebug().noquote() << QStringLiteral("slot_onChannelLeaved, channelId:%1， ecode:%2").arg(channelId).arg(ecode);
    // Without a roster there are no members to update, and the exit event is not written either.
    if (m_session.roster() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // Out of the channel, every member is shown out of it: the rows change, the roster's flags follow them.
    for (const Utility::UserInfo &member : m_session.roster()->getUserInfos())
        m_session.showMemberInChannel(member.uid, false);
    writeRoomEvent(234, "user_exit_room", m_session.classId());
}

void ClassTransportUpkeep::slot_onError(const QString &errId, const QString &errMsg)
{
    // Both texts go into one arg call, so a %2 inside errId is not replaced by errMsg.
    qDebug().noquote() << QStringLiteral("slot_onError, errId:%1 errMsg:%2").arg(errId, errMsg);
}

// RTM is logged in only for the Agora kind of class, while Tencent IM and MQTT are logged in for
// every kind.
void ClassTransportUpkeep::loginAll(int sdkType, const QString &rtmToken, const QString &tencentUserSig)
{
    if (sdkType == AVSDK::kAgoraKind) {
        qInfo() << "Agora im login.";
        rtmLogin(true, rtmToken);
    }
    qInfo() << "Tencetn im login.";
    tencentImLogin(true, tencentUserSig);

    qInfo() << "im:login MQTT IM";
    MqttImSdk *mqtt = m_session.mqtt();
    // The broker takes the web session id as the password; it is never logged.
    mqtt->login(m_session.classId(), GlobalCurrentUser::uid(), m_session.http()->getPhpSessionId());
    connectMqtt();
}

void ClassTransportUpkeep::logoutAll()
{
    // The kind comes from the global data here, not from a parameter as in loginAll; RTM is logged
    // out only for the Agora kind. The empty token is not read on the logout path.
    if (GlobalDataMgr::instance()->sdkType() == AVSDK::kAgoraKind)
        rtmLogin(false, QString());
    tencentImLogin(false, QString());
    // Runs before the MQTT leave, and since m_reEnterPending is not set here, the logout report
    // that follows does not by itself ask for a re-entry.
    stopRetries();
    m_session.mqtt()->leaveClass();
}
