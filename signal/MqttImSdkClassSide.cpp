// The class's side of the MQTT transport: its topics, the members' presence, the sends and the arrivals. The
// connection and the login are in MqttImSdk.cpp.
#include "signal/MqttImSdk.h"

#include "signal/MqttBroker.h"
#include "signal/MqttCallbackBridge.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/DottingLog.h"
#include "core/LogMask.h"
#include "core/TextCut.h"
#include "protocol/ClassDurationHeartbeat.h"
#include "protocol/ImMsg.h"
#include "protocol/ImMsgHeader.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/LeaveChannelEntity.h"
#include "protocol/MessageTypes.h"
#include "protocol/MsgPacker.h"
#include "session/GlobalCurrentUser.h"

#include <QDateTime>
#include <QDebug>

#include <MQTTAsync.h>

QString MqttImSdk::channelTopic() const
{
    return MqttBroker::channelTopic(m_classId);
}

QString MqttImSdk::p2pTopic() const
{
    return MqttBroker::peerTopic(m_uid, m_classId);
}

QString MqttImSdk::packJoin(int type)
{
    JoinChannelEntity entity;
    entity.classid = m_classId;
    entity.supportAnimation = 1;
    entity.award_version = 3;
    return packer()->packMsg(entity, type, m_uid);
}

QString MqttImSdk::packLeave()
{
    LeaveChannelEntity entity;
    entity.classid = m_classId;
    return packer()->packMsg(entity, MessageType::LeaveChannel, m_uid);
}

void MqttImSdk::joinChannel(const QString &classId, const QString &uid)
{
    m_classId = classId;
    m_uid = uid;
    m_arrivals.inbox().setOwnId(uid);
    m_classLeft = false;
    qInfo().noquote() << QStringLiteral("start joinChannel, classId:%1, uid:%2").arg(classId, uid);
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_joinchannel_start"), QStringLiteral("{channelid:%1}").arg(classId));

    // A request the library refused at once fails the join as the broker's refusal would, after this call returns.
    for (const QString &topic : {p2pTopic(), channelTopic()}) {
        const int rc = requestTopic(topic, topic == channelTopic(), true);
        if (rc != MQTTASYNC_SUCCESS) {
            qCritical().noquote() << QStringLiteral("MQTTAsync_subscribe error, errCode:%1").arg(rc);
            emit signalJoinChannelFailure(topic, rc, MqttCallbackBridge::errorText(rc));
        }
    }

    qInfo().noquote() << QStringLiteral("end joinChannel, classId:%1, uid:%2").arg(classId, uid);
}

void MqttImSdk::slot_joinChannelSuccess(const QString &topic)
{
    qInfo().noquote() << QStringLiteral("join channel success, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_joinchannel_success"), QStringLiteral("{channelid:%1, topic:%2}").arg(m_classId, topic));
    setTopicJoined(topic, true);
    if (topic == channelTopic())
        sendMqttMsg(channelTopic(), packJoin(MessageType::JoinChannel));
    emit signal_joinChannelSuccess(m_classId);
}

void MqttImSdk::slot_joinChannelFailure(const QString &topic, int errCode, const QString &errMsg)
{
    qCritical().noquote() << QStringLiteral("join channel failure, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionError(QStringLiteral("mqtt_joinchannel_failure"),
        QStringLiteral("{channelid:%1,code:%2,errMsg:%3,topic:%4}")
            .arg(m_classId, QString::number(errCode), errMsg, topic));
    emit signal_joinChannelFailure(errCode, errMsg);
}

void MqttImSdk::setTopicJoined(const QString &topic, bool value)
{
    if (topic == channelTopic())
        m_isChannelJoined = value;
    else if (topic == p2pTopic())
        m_isP2pJoined = value;
}

bool MqttImSdk::isInChannel()
{
    const bool inChannel = m_isChannelJoined && m_isP2pJoined;
    qInfo().noquote() << QStringLiteral("isInChannel:%1").arg(int(inChannel));
    return inChannel;
}

void MqttImSdk::leaveChannel()
{
    qInfo().noquote() << QStringLiteral("start leaveChannel");
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_exitchannel_start"), QStringLiteral("{channelid:%1}").arg(m_classId));
    sendMqttMsg(channelTopic(), packLeave());
    // Answers still waiting belong to the class being left, and so does whatever arrives until the
    // unsubscribes and the logout are through: a class window opened meanwhile must not take it for its own
    // class and answer it over a connection about to close.
    forgetPresence();
    m_classLeft = true;

    int rc = requestTopic(channelTopic(), true, false);
    if (rc != MQTTASYNC_SUCCESS)
        qCritical().noquote() << QStringLiteral("MQTTAsync_unsubscribe error, errCode:%1").arg(rc);
    rc = requestTopic(p2pTopic(), false, false);
    if (rc != MQTTASYNC_SUCCESS)
        qCritical().noquote() << QStringLiteral("MQTTAsync_unsubscribe error, errCode:%1").arg(rc);
}

void MqttImSdk::leaveClass()
{
    const bool connected = isConnected();
    if (m_sessionCheck.isAsking() || m_confirmingTakeover || (m_isDoingLogin && !connected)) {
        // The broker ended the class's connection, and the API server's answer, or the connect that confirms it,
        // would log in to the class being left; or a connect is on its way for it: a fresh client takes its place,
        // ready for the next class.
        const bool asking = m_sessionCheck.isAsking() || m_confirmingTakeover;
        destroyClient();
        init(m_uid);
        reportClassLeft(asking ? QStringLiteral("the broker had ended the connection")
                               : QStringLiteral("its connect was still on its way"));
        return;
    }
    if (isInChannel())
        leaveChannel();
    if (connected) {
        logout();
        return;
    }
    reportClassLeft(QStringLiteral("not connected"));
}

void MqttImSdk::reportClassLeft(const QString &why)
{
    // Nothing to log out: whoever waits for the logout (a class entered anew) hears it all the same, after this
    // call returns as a logout's outcome does.
    qInfo().noquote() << QStringLiteral("newMqtt: class left with nothing to log out (%1), uid:%2").arg(why, m_uid)
            + thisText();
    QMetaObject::invokeMethod(
        this, [this, uid = m_uid] { emit signal_logoutSuccess(uid); }, Qt::QueuedConnection);
}

void MqttImSdk::slot_leaveChannelSuccess(const QString &topic)
{
    qInfo().noquote() << QStringLiteral("leave channel success, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_exitchannel_success"), QStringLiteral("{channelid:%1,topic:%2}").arg(m_classId, topic));
    setTopicJoined(topic, false);
}

void MqttImSdk::slot_leaveChannelFailure(const QString &topic, int errCode, const QString &errMsg)
{
    qCritical().noquote() << QStringLiteral("leave channel failure, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionError(QStringLiteral("mqtt_exitchannel_failure"),
        QStringLiteral("{channelid:%1,code:%2,errMsg:%3,topic:%4}")
            .arg(m_classId, QString::number(errCode), errMsg, topic));
}

int MqttImSdk::sendMqttMsg(const QString &topic, const QString &text)
{
    return m_sendDriver.send(topic.toUtf8(), text.toUtf8(), text);
}

int MqttImSdk::sendChannelMsg(const QString &text)
{
    return sendMqttMsg(channelTopic(), text);
}

int MqttImSdk::sendPeerMsg(const QString &dstUid, const QString &text)
{
    return sendMqttMsg(MqttBroker::peerTopic(dstUid, m_classId), text);
}

int MqttImSdk::sendServerMsg(const QString &text)
{
    qInfo().noquote() << QStringLiteral("send topic:%1 msg:%2")
                             .arg(MqttBroker::serverTopic(), maskedExcerpt(text, kSentTextLogChars));
    return sendMqttMsg(MqttBroker::serverTopic(), text);
}

int MqttImSdk::sendRtcChangeMsg(const QString &text)
{
    const QString topic = MqttBroker::rtcChangeTopic(m_uid);
    qInfo().noquote() << QStringLiteral("send topic:%1 msg:%2").arg(topic, maskedExcerpt(text, kSentTextLogChars));
    return sendMqttMsg(topic, text);
}

int MqttImSdk::sendTchClassDuration(int duration)
{
    ClassDurationHeartbeat heartbeat;
    heartbeat.user_id = m_uid;
    heartbeat.class_id = m_classId;
    heartbeat.timestamp = QString::number(DottingLog::instance()->timeOffset() + QDateTime::currentMSecsSinceEpoch());
    heartbeat.source = isStudentRole() ? QStringLiteral("12") : QStringLiteral("13");
    heartbeat.duration = duration;
    const QString text = packer()->packMsg(heartbeat, MessageType::ConfigHeartBeat, m_uid);
    qInfo().noquote() << QStringLiteral(
        "MqttImSdk::sendTchClassDuration heartbeat user_id:%1, class_id:%2, timestamp:%3, source:%4, duration:%5")
                             .arg(heartbeat.user_id, heartbeat.class_id, heartbeat.timestamp, heartbeat.source,
                                 QString::number(duration));
    return sendMqttMsg(MqttBroker::heartbeatTopic(), text);
}

void MqttImSdk::slot_sendMsgSuccess(int libraryToken)
{
    m_sendDriver.libraryAnswered(libraryToken);
}

void MqttImSdk::slot_sendMsgFailure(int libraryToken, int errCode, const QString &errMsg)
{
    if (m_sendDriver.carries(libraryToken)) {
        ActionLog::instance()->actionError(QStringLiteral("mqtt_message_send_failure"),
            QStringLiteral("{channelid:%1,code:%2,errMsg:%3}").arg(m_classId, QString::number(errCode), errMsg));
    }
    m_sendDriver.libraryFailed(libraryToken, errCode, errMsg);
}

void MqttImSdk::queueArrival(const QString &topic, const QString &text)
{
    m_arrivals.push(topic, text);
}

void MqttImSdk::countOversizedArrival()
{
    m_arrivals.countOversized();
}

void MqttImSdk::setClassSenders(
    const QString &teacherUid, const QStringList &memberUids, const QStringList &serviceUids)
{
    m_arrivals.inbox().setClass(teacherUid, memberUids, serviceUids);
}

void MqttImSdk::clearClassSenders()
{
    m_arrivals.inbox().clearClass();
}

void MqttImSdk::setCatchUpQuietMs(int ms)
{
    m_arrivals.setCatchUpQuietMs(ms);
}

void MqttImSdk::catchUpAfterLoss()
{
    // Out of class, the next join announces this client anyway.
    if (m_isChannelJoined)
        sendMqttMsg(channelTopic(), packJoin(MessageType::JoinChannel));
    emit signal_arrivalsLost();
}

void MqttImSdk::handleArrival(const MqttInbox::Arrival &arrival)
{
    if (m_arrivalLog.admit(QStringLiteral("topic"), arrival.topic))
        qInfo().noquote() << QStringLiteral("receive mqtt msg, from topic:%1").arg(arrival.topic);
    handleText(arrival.text, arrival.parsed);
}

void MqttImSdk::slot_messageArrived(const QString &strMsg)
{
    handleText(strMsg, ImMsgParsing::parseMsg(strMsg));
}

void MqttImSdk::handleText(const QString &strMsg, const ImMsgParsing::ParsedMsg &parsed)
{
    if (m_classLeft) {
        if (m_arrivalLog.admit(QStringLiteral("after leaving"), QString()))
            qInfo().noquote() << QStringLiteral("a message arrived after the class was left; not handled");
        return;
    }
    const ImMsgHeader &info = parsed.header;
    if (parsed.error != 0 && m_arrivalLog.admit(QStringLiteral("not JSON"), QString())) {
        qCritical().noquote() << QString::asprintf(
            "parse json error:%d, json:%s", parsed.error, maskedExcerpt(strMsg).toUtf8().constData());
    }

    // Our own messages come back on the subscribed channel topic.
    if (!info.sender.isEmpty() && info.sender == GlobalCurrentUser::uid())
        return;

    switch (info.type) {
    case MessageType::JoinChannel:
        if (!isSafeTopicLevel(info.sender)) {
            if (m_arrivalLog.admit(QStringLiteral("unusable presence"), QString()))
                qWarning().noquote() << QStringLiteral("presence from an unusable sender id, not answered");
        } else {
            onAnnounced(info.sender);
        }
        break;
    case MessageType::LeaveChannel:
        if (m_arrivalLog.admit(QStringLiteral("leave"), info.sender))
            qInfo().noquote() << QStringLiteral("onChannelUserLeaved, uid:%1").arg(info.sender);
        onLeft(info.sender);
        emit signal_channelUserLeaved(info.sender);
        break;
    case MessageType::UserJoin:
        slot_channelUserJoined(info.sender);
        break;
    default:
        break;
    }
    emit signal_messageArrived(strMsg, parsed);
}

void MqttImSdk::forgetPresence()
{
    m_presenceReplies.clear();
}

void MqttImSdk::onAnnounced(const QString &uid)
{
    // Answered at most once an interval; one announcing itself again inside it is answered at the interval's
    // end (a new connection of the member, a second device or a return whose leave never came, knows nobody until
    // it is answered), and that answer's line counts what it stands for. Only when the table of members answered
    // lately is full (so many ids within an interval are invented ones) is an announcement dropped unanswered.
    if (m_presenceReplies.request(uid) || m_presenceReplies.isWaiting(uid))
        return;
    if (m_arrivalLog.admit(QStringLiteral("presence not answered"), QString()))
        qWarning().noquote() << QStringLiteral("presence of %1 not answered: %2 members were answered within the "
                                               "last %3 ms, as many as are kept")
                                    .arg(leftWhole(uid, 32))
                                    .arg(kMaxPresenceMembers)
                                    .arg(kPresenceIntervalMs);
}

void MqttImSdk::onLeft(const QString &uid)
{
    // Gone again before its answer went out: its next announcement asks again.
    m_presenceReplies.cancel(uid);
}

void MqttImSdk::answerPresence(const QString &uid)
{
    // One line an answer, not one an announcement.
    if (const int folded = m_presenceReplies.foldedIntoRun(); folded > 0)
        qInfo().noquote() << QStringLiteral("presence of %1 answered: %2 of its announcements since its last answer "
                                            "waited for this one")
                                 .arg(leftWhole(uid, 32))
                                 .arg(folded);
    sendMqttMsg(MqttBroker::peerTopic(uid, m_classId), packJoin(MessageType::UserJoin));
    // The class sends what a newcomer gets as the member is shown again, in one go.
    emit signal_channelUserAnnounced(uid);
    slot_channelUserJoined(uid);
}

void MqttImSdk::slot_channelUserJoined(const QString &uid)
{
    if (m_arrivalLog.admit(QStringLiteral("join"), uid))
        qInfo().noquote() << QStringLiteral("onChannelUserJoined, uid:%1").arg(uid);
    emit signal_channelUserJoined(uid);
}

void MqttImSdk::slot_channelUserLeaved(const QString &uid)
{
    qInfo().noquote() << QStringLiteral("onChannelUserLeaved, uid:%1").arg(uid);
    emit signal_channelUserLeaved(uid);
}
