/*
 * Keeps one class's place on two MQTT topics, the class topic and this client's own peer topic,
 * and carries messages both ways. join() requests both subscriptions, the outcomes come back
 * through topicJoined() or topicJoinFailed(), and two flags, one a topic, make up the state.
 * Arrivals queued by the library's threads are handled in turns on the GUI thread, where
 * handleText() drops what comes after a leave and the client's own messages, deals with presence
 * and emits the rest. Members' announcements pass through a pacer that ends in answerPresence().
 * The class and user ids must be set first, since topics and packed messages are built from them.
 */
#include "signal/MqttClassChannel.h"

#include "signal/MqttBroker.h"
#include "signal/MqttCallbackBridge.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/DottingLog.h"
#include "core/LogMask.h"
#include "core/TextCut.h"
#include "protocol/ClassDurationHeartbeat.h"
#include "protocol/ImMsgHeader.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/LeaveChannelEntity.h"
#include "protocol/MessageTypes.h"
#include "protocol/MsgPacker.h"
#include "session/GlobalCurrentUser.h"

#include <QDateTime>
#include <QDebug>

// Both helpers call back into this object: the arrival queue hands each admitted message to
// handleArrival(), and the pacer calls answerPresence() when a member's answer is due.
MqttClassChannel::MqttClassChannel(Link link, QObject *parent)
    : QObject(parent)
    , m_link(std::move(link))
    , m_arrivals(kMaxInboxMessages, kMaxInboxChars, kArrivalsPerTurn,
          [this](const MqttInbox::Arrival &arrival) { handleArrival(arrival); })
    , m_presenceReplies(kPresenceIntervalMs, kMaxPresenceMembers, [this](const QString &uid) { answerPresence(uid); })
{
    connect(&m_arrivals, &MqttArrivalTurns::signal_stateLost, this, &MqttClassChannel::catchUpAfterLoss);
}

// Defined here because the header only forward-declares MsgPacker, and destroying the unique_ptr
// to it needs the complete type.
MqttClassChannel::~MqttClassChannel() = default;

// Emits on a real change only, and stores the new state first, so a slot that asks state() during
// the signal already sees it.
void MqttClassChannel::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit signal_stateChanged(state);
}

// Yields Joining or Joined from the two flags and knows nothing of Left, so a caller that must
// keep a left class left checks for that itself. With the class topic joined and the peer topic
// not, the result is Joining.
MqttClassChannel::State MqttClassChannel::joinedState() const
{
    return m_channelJoined && m_p2pJoined ? State::Joined : State::Joining;
}

void MqttClassChannel::setClass(const QString &classId, const QString &uid)
{
    m_classId = classId;
    m_uid = uid;
    m_arrivals.inbox().setOwnId(uid);
}

QString MqttClassChannel::channelTopic() const
{
    return MqttBroker::channelTopic(m_classId);
}

QString MqttClassChannel::p2pTopic() const
{
    return MqttBroker::peerTopic(m_uid, m_classId);
}

// Subscriptions and waiting answers belonged to the old connection, so both are dropped. Left is
// kept, so that late messages of a left class do not become handled again just because a new
// client was made.
void MqttClassChannel::connectionReset()
{
    m_channelJoined = false;
    m_p2pJoined = false;
    m_presenceReplies.clear();
    if (m_state != State::Left)
        setState(State::Outside);
}

// The shared packer wins as soon as one is set, even if the class has already made its own. The
// own one is created at first need and then kept, so its sequence runs on between calls.
MsgPacker *MqttClassChannel::packer()
{
    if (m_packer)
        return m_packer;
    if (!m_ownPacker)
        m_ownPacker = std::make_unique<MsgPacker>();
    return m_ownPacker.get();
}

// The same content serves two purposes, told apart by the type: JoinChannel announces this client
// to the whole class, UserJoin answers a single member.
QString MqttClassChannel::packJoin(int type)
{
    JoinChannelEntity entity;
    entity.classid = m_classId;
    entity.supportAnimation = 1;
    entity.award_version = 3;
    return packer()->packMsg(entity, type, m_uid);
}

QString MqttClassChannel::packLeave()
{
    LeaveChannelEntity entity;
    entity.classid = m_classId;
    return packer()->packMsg(entity, MessageType::LeaveChannel, m_uid);
}

void MqttClassChannel::join(const QString &classId, const QString &uid)
{
    // The ids come first because both topics below are formed from them. The state change after it
    // is what ends Left, so arrivals are handled again from here on.
    setClass(classId, uid);
    setState(joinedState());
    qInfo().noquote() << QStringLiteral("start joinChannel, classId:%1, uid:%2").arg(classId, uid);
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_joinchannel_start"), QStringLiteral("{channelid:%1}").arg(classId));

    // A request the library refused at once fails the join as the broker's refusal would, after this call returns.
    for (const QString &topic : {p2pTopic(), channelTopic()}) {
        // The own peer topic is requested before the class topic: members answer there, and the
        // announcement that prompts them goes out once the class topic is joined.
        const int rc = m_link.requestTopic(topic, topic == channelTopic(), true);
        if (rc != MQTTASYNC_SUCCESS) {
            qCritical().noquote() << QStringLiteral("MQTTAsync_subscribe error, errCode:%1").arg(rc);
            // The lambda holds copies of the topic and code, as it runs after the loop is over.
            // With this object as its context, the queued call is discarded if the object is
            // destroyed first.
            QMetaObject::invokeMethod(
                this, [this, topic, rc] { topicJoinFailed(topic, rc, MqttCallbackBridge::errorText(rc)); },
                Qt::QueuedConnection);
        }
    }

    qInfo().noquote() << QStringLiteral("end joinChannel, classId:%1, uid:%2").arg(classId, uid);
}

// Runs once for each topic, so a full join emits the signal twice. The announcement goes out for
// the class topic alone, otherwise members would be asked for their presence twice.
void MqttClassChannel::topicJoined(const QString &topic)
{
    qInfo().noquote() << QStringLiteral("join channel success, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_joinchannel_success"), QStringLiteral("{channelid:%1, topic:%2}").arg(m_classId, topic));
    setTopicJoined(topic, true);
    if (topic == channelTopic())
        sendToClass(packJoin(MessageType::JoinChannel));
    emit signal_topicJoined(m_classId);
}

// Reports the failure and leaves flags and state as they are, so a first join that was refused
// stays in Joining.
void MqttClassChannel::topicJoinFailed(const QString &topic, int errCode, const QString &errMsg)
{
    qCritical().noquote() << QStringLiteral("join channel failure, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionError(QStringLiteral("mqtt_joinchannel_failure"),
        QStringLiteral("{channelid:%1,code:%2,errMsg:%3,topic:%4}")
            .arg(m_classId, QString::number(errCode), errMsg, topic));
    emit signal_joinFailed(errCode, errMsg);
}

// Compares with the topics of the current ids; an outcome for some other topic changes neither
// flag.
void MqttClassChannel::setTopicJoined(const QString &topic, bool value)
{
    if (topic == channelTopic())
        m_channelJoined = value;
    else if (topic == p2pTopic())
        m_p2pJoined = value;
    // Without this check the first unsubscribe after a leave would bring the class back: flags
    // true and true become false and true, which joinedState() turns into Joining, and arrivals
    // would be handled again.
    if (m_state != State::Left)
        setState(joinedState());
}

void MqttClassChannel::leave()
{
    qInfo().noquote() << QStringLiteral("start leaveChannel");
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_exitchannel_start"), QStringLiteral("{channelid:%1}").arg(m_classId));
    // Sent before the unsubscribes and before any logout that follows, while the connection can
    // still carry it to the class.
    sendToClass(packLeave());
    // Answers still waiting belong to the class being left, and so does whatever arrives until the
    // unsubscribes and the logout are through: a class window opened meanwhile must not take it for its own
    // class and answer it over a connection about to close.
    m_presenceReplies.clear();
    setState(State::Left);

    // A refusal here is only logged and the joined flag stays set, but channelTopicJoined() is
    // false all the same because the state is already Left.
    int rc = m_link.requestTopic(channelTopic(), true, false);
    if (rc != MQTTASYNC_SUCCESS)
        qCritical().noquote() << QStringLiteral("MQTTAsync_unsubscribe error, errCode:%1").arg(rc);
    rc = m_link.requestTopic(p2pTopic(), false, false);
    if (rc != MQTTASYNC_SUCCESS)
        qCritical().noquote() << QStringLiteral("MQTTAsync_unsubscribe error, errCode:%1").arg(rc);
}

// The state normally stays Left here. If the same class was joined again meanwhile, clearing the
// flag puts it back to Joining.
void MqttClassChannel::topicLeft(const QString &topic)
{
    qInfo().noquote() << QStringLiteral("leave channel success, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionNormal(
        QStringLiteral("mqtt_exitchannel_success"), QStringLiteral("{channelid:%1,topic:%2}").arg(m_classId, topic));
    setTopicJoined(topic, false);
}

void MqttClassChannel::topicLeaveFailed(const QString &topic, int errCode, const QString &errMsg)
{
    qCritical().noquote() << QStringLiteral("leave channel failure, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->actionError(QStringLiteral("mqtt_exitchannel_failure"),
        QStringLiteral("{channelid:%1,code:%2,errMsg:%3,topic:%4}")
            .arg(m_classId, QString::number(errCode), errMsg, topic));
}

// Does not look at the state, so callers decide whether the class can be reached. The broker
// returns the message on the subscribed class topic, where handleText() drops it by its sender.
int MqttClassChannel::sendToClass(const QString &text)
{
    return m_link.publish(channelTopic(), text);
}

// Builds the topic the way p2pTopic() does, so it matches what the other client subscribed to for
// this class.
int MqttClassChannel::sendToMember(const QString &dstUid, const QString &text)
{
    return m_link.publish(MqttBroker::peerTopic(dstUid, m_classId), text);
}

int MqttClassChannel::sendToServer(const QString &text)
{
    qInfo().noquote() << QStringLiteral("send topic:%1 msg:%2")
                             .arg(MqttBroker::serverTopic(), maskedExcerpt(text, kSentTextLogChars));
    return m_link.publish(MqttBroker::serverTopic(), text);
}

int MqttClassChannel::sendRtcChange(const QString &text)
{
    const QString topic = MqttBroker::rtcChangeTopic(m_uid);
    qInfo().noquote() << QStringLiteral("send topic:%1 msg:%2").arg(topic, maskedExcerpt(text, kSentTextLogChars));
    return m_link.publish(topic, text);
}

int MqttClassChannel::sendClassDuration(int duration)
{
    ClassDurationHeartbeat heartbeat;
    heartbeat.user_id = m_uid;
    heartbeat.class_id = m_classId;
    // The offset is added straight to the local clock's milliseconds: a clock at 1000000 with an
    // offset of -1500 sends 998500.
    heartbeat.timestamp = QString::number(DottingLog::instance()->timeOffset() + QDateTime::currentMSecsSinceEpoch());
    heartbeat.source = isStudentRole() ? QStringLiteral("12") : QStringLiteral("13");
    heartbeat.duration = duration;
    const QString text = packer()->packMsg(heartbeat, MessageType::ConfigHeartBeat, m_uid);
    qInfo().noquote() << QStringLiteral(
        "MqttImSdk::sendTchClassDuration heartbeat user_id:%1, class_id:%2, timestamp:%3, source:%4, duration:%5")
                             .arg(heartbeat.user_id, heartbeat.class_id, heartbeat.timestamp, heartbeat.source,
                                 QString::number(duration));
    return m_link.publish(MqttBroker::heartbeatTopic(), text);
}

// May run on a library thread, so it must touch nothing here but m_arrivals; the ids, flags and
// state are used without a lock on the GUI thread.
void MqttClassChannel::queueArrival(const QString &topic, const QString &text)
{
    m_arrivals.push(topic, text);
}

void MqttClassChannel::countOversizedArrival()
{
    m_arrivals.countOversized();
}

void MqttClassChannel::setClassSenders(
    const QString &teacherUid, const QStringList &memberUids, const QStringList &serviceUids)
{
    m_arrivals.inbox().setClass(teacherUid, memberUids, serviceUids);
}

void MqttClassChannel::clearClassSenders()
{
    m_arrivals.inbox().clearClass();
}

// Lost messages may have included members' joins. Announcing again makes the members answer with
// UserJoin, which reports them anew; the signal goes out whether or not the class is joined.
void MqttClassChannel::catchUpAfterLoss()
{
    // Out of class, the next join announces this client anyway.
    if (channelTopicJoined())
        sendToClass(packJoin(MessageType::JoinChannel));
    emit signal_arrivalsLost();
}

void MqttClassChannel::handleArrival(const MqttInbox::Arrival &arrival)
{
    if (m_arrivalLog.admit(QStringLiteral("topic"), arrival.topic))
        qInfo().noquote() << QStringLiteral("receive mqtt msg, from topic:%1").arg(arrival.topic);
    handleText(arrival.text, arrival.parsed);
}

// Such a text has no parsed form yet, unlike an arrival from the inbox, which brings its own and
// is not parsed twice.
void MqttClassChannel::textArrived(const QString &text)
{
    handleText(text, ImMsgParsing::parseMsg(text));
}

void MqttClassChannel::handleText(const QString &text, const ImMsgParsing::ParsedMsg &parsed)
{
    if (m_state == State::Left) {
        if (m_arrivalLog.admit(QStringLiteral("after leaving"), QString()))
            qInfo().noquote() << QStringLiteral("a message arrived after the class was left; not handled");
        return;
    }
    const ImMsgHeader &info = parsed.header;
    // A text that fails to parse is logged but not dropped: it goes on to signal_messageArrived
    // with its error in the parsed result.
    if (parsed.error != 0 && m_arrivalLog.admit(QStringLiteral("not JSON"), QString())) {
        qCritical().noquote() << QString::asprintf(
            "parse json error:%d, json:%s", parsed.error, maskedExcerpt(text).toUtf8().constData());
    }

    // Our own messages come back on the subscribed channel topic.
    if (!info.sender.isEmpty() && info.sender == GlobalCurrentUser::uid())
        return;

    // Presence is dealt with before the message is emitted, and the message is emitted whatever
    // its type, so receivers also see the joins and leaves.
    switch (info.type) {
    case MessageType::JoinChannel:
        // The sender's id becomes a level of the topic the answer is published to; one containing
        // a slash, for instance, would address a different topic.
        if (!MqttBroker::isSafeTopicLevel(info.sender)) {
            if (m_arrivalLog.admit(QStringLiteral("unusable presence"), QString()))
                qWarning().noquote() << QStringLiteral("presence from an unusable sender id, not answered");
        } else {
            onAnnounced(info.sender);
        }
        break;
    case MessageType::LeaveChannel:
        // The signal is emitted here rather than through memberLeft(), which writes a line on
        // every call, while this line passes the log's admission first.
        if (m_arrivalLog.admit(QStringLiteral("leave"), info.sender))
            qInfo().noquote() << QStringLiteral("onChannelUserLeaved, uid:%1").arg(info.sender);
        onLeft(info.sender);
        emit signal_memberLeft(info.sender);
        break;
    case MessageType::UserJoin:
        // Reported but not answered: a reply to a reply would keep two clients answering each
        // other without end.
        memberJoined(info.sender);
        break;
    default:
        break;
    }
    emit signal_messageArrived(text, parsed);
}

// With an interval of 2000 ms, a member first announcing itself at 0 ms is answered at once, and
// repeats at 500 and 900 ms share one answer at 2000 ms. A false from request() therefore need not
// mean a drop, which is why isWaiting() is asked as well.
void MqttClassChannel::onAnnounced(const QString &uid)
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

void MqttClassChannel::onLeft(const QString &uid)
{
    // Gone again before its answer went out: its next announcement asks again.
    m_presenceReplies.cancel(uid);
}

void MqttClassChannel::answerPresence(const QString &uid)
{
    // One line an answer, not one an announcement.
    if (const int folded = m_presenceReplies.foldedIntoRun(); folded > 0)
        qInfo().noquote() << QStringLiteral("presence of %1 answered: %2 of its announcements since its last answer "
                                            "waited for this one")
                                 .arg(leftWhole(uid, 32))
                                 .arg(folded);
    // Sent as UserJoin, so the receiving client records this one as present without answering
    // back.
    sendToMember(uid, packJoin(MessageType::UserJoin));
    // The class sends what a newcomer gets as the member is shown again, in one go.
    emit signal_memberAnnounced(uid);
    // The member is reported as joined on this side too, the same way as one that answered our own
    // announcement.
    memberJoined(uid);
}

// The log line may be held back for repeats, the signal is not, so receivers can hear of the same
// member more than once.
void MqttClassChannel::memberJoined(const QString &uid)
{
    if (m_arrivalLog.admit(QStringLiteral("join"), uid))
        qInfo().noquote() << QStringLiteral("onChannelUserJoined, uid:%1").arg(uid);
    emit signal_memberJoined(uid);
}

void MqttClassChannel::memberLeft(const QString &uid)
{
    qInfo().noquote() << QStringLiteral("onChannelUserLeaved, uid:%1").arg(uid);
    emit signal_memberLeft(uid);
}
