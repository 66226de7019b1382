/*
 * Carries class messages between typed code and three transports. Outgoing texts are published,
 * logged and, when tracked, tied to a message id, under which the result slots later report the
 * outcome. Incoming texts all pass through receiveWithLine, which drops unusable senders, repeats
 * and our own echoes, and then through dispatch, which asks the command check and emits a typed
 * signal. setClassMembers must run when a class starts, since teacher commands are refused until
 * it has, and clearClassMembers ends that state.
 */
#include "protocol/dispatch/SendAndReceiveMsg.h"

#include "core/ActionLog.h"
#include "core/BuiltinServiceSenders.h"
#include "core/GlobalDataMgr.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/SenderId.h"
#include "core/TextCut.h"
#include "protocol/ImMsg.h"
#include "protocol/StrokeCodec.h"
#include "protocol/StrokeMessageReader.h"
#include "protocol/dispatch/MsgTransports.h"
#include "session/GlobalCurrentUser.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/AgoraMsgMgr.h"
#include "signal/MqttBroker.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaEnum>
#include <QSet>
#include <QUuid>

namespace {

// The engine kind for which RTM carries class messages.
const int kRtmSdkType = 1;
// Chat messages kept for a re-send, and MQTT results waited for.
const int kMaxTrackedMsgs = 200;
const int kMaxPendingTokens = 1000;

// A sent text in a log line: a board's drawing goes out in large segments, each logged as a bounded excerpt.
QString sentExcerpt(const QString &text)
{
    return maskedExcerpt(text, kSentTextLogChars);
}

// Stops the build if the reader's stroke type and the protocol's drift apart, since dispatch uses
// parsed.stroke in the WBDraw_New case only.
static_assert(StrokeMessageReader::kStrokeType == MessageType::WBDraw_New, "strokes read from their text");

// The payload of a received message, read from its "data" over the record's defaults.
template<typename T> T readPayload(const QJsonValue &value)
{
    // The braces give plain numbers a defined start. A message without "data" therefore still
    // yields a complete record of defaults, and its signal is emitted all the same.
    T data {};
    if (!value.isUndefined())
        T::fromJson(value, data);
    return data;
}

} // namespace

// Chooses the program's transports for sending and subscribes to the singletons' signals for
// receiving. The two are separate: setTransportsForTesting later replaces only the sending side,
// and these connections stay.
SendAndReceiveMsg::SendAndReceiveMsg()
    : m_transports(std::make_unique<SingletonMsgTransports>())
{
    // The older signalling wrapper and its message manager are made with the protocol; a chat row's
    // resend reaches the manager later.
    AgoraMsgMgr::instance();
    AgoraIMRtmMgr *rtm = AgoraIMRtmMgr::instance();
    connect(
        rtm, &AgoraIMRtmMgr::signal_onMessageChannelReceive, this, &SendAndReceiveMsg::slot_onRtmMessageChannelReceive);
    connect(rtm, &AgoraIMRtmMgr::signal_onMessagePeerReceive, this, &SendAndReceiveMsg::slot_onRtmMessagePeerReceive);
    connect(rtm, &AgoraIMRtmMgr::signal_onMessageSendError, this, &SendAndReceiveMsg::slot_onRtmMessageSendError);
    connect(rtm, &AgoraIMRtmMgr::signal_onMessageSendSuccess, this, &SendAndReceiveMsg::slot_onRtmMessageSendSuccess);

    TencentIMSdk *im = TencentIMSdk::instance();
    connect(im, &TencentIMSdk::signal_tencentReceiveMessage, this, &SendAndReceiveMsg::slot_onTencentReceiveMsg);
    connect(im, &TencentIMSdk::signal_tencentMessageSendFail, this, &SendAndReceiveMsg::slot_onTencentMsgSendFailure);
    connect(
        im, &TencentIMSdk::signal_tencentMessageSendSuccess, this, &SendAndReceiveMsg::slot_onTencentMsgSendSuccess);

    MqttImSdk *mqtt = MqttImSdk::instance();
    connect(mqtt, &MqttImSdk::signal_messageArrived, this, &SendAndReceiveMsg::slot_receiveMqttMsg);
    connect(mqtt, &MqttImSdk::signal_sendMsgFailure, this, &SendAndReceiveMsg::slot_mqtt_sendMsgFailure);
    connect(mqtt, &MqttImSdk::signal_sendMsgSuccess, this, &SendAndReceiveMsg::slot_mqtt_sendMsgSuccess);
    // Only the change to Joined is passed on. Because this is the context object, Qt drops the
    // lambda's connection when the dispatcher is destroyed.
    connect(mqtt, &MqttImSdk::signal_classStateChanged, this, [this](MqttClassChannel::State state) {
        if (state == MqttClassChannel::State::Joined)
            emit signal_classTopicsJoined();
    });
    // The packer stays a member of this object and the transport gets only its address, so this
    // call and the one in the destructor belong together.
    mqtt->setMsgPacker(&m_packer);
    // Needed before any class is set: without a class, allows accepts service commands from named
    // senders only.
    m_commandCheck.setServiceSenders(serviceSenderIds());
}

// Asks for an existing singleton rather than instance(), so that tearing down the dispatcher does
// not make an MQTT transport just to clear its packer.
SendAndReceiveMsg::~SendAndReceiveMsg()
{
    // The transport may outlive this object: it must not pack with a packer that is gone.
    if (MqttImSdk *mqtt = Singleton<MqttImSdk>::existing())
        mqtt->setMsgPacker(nullptr);
}

// Spreads one set of ids over the command check, the MQTT inbox and the three receive logs. They
// have to change together, or a sender could be accepted by one and treated as a stranger by
// another.
void SendAndReceiveMsg::setClassMembers(
    const QString &classId, const QString &teacherUid, const QStringList &memberUids, const QStringList &serviceUids)
{
    // Read again for each class, so that ids changed since the constructor ran are picked up.
    m_commandCheck.setServiceSenders(serviceSenderIds());
    m_commandCheck.setClass(classId, teacherUid, memberUids, serviceUids);
    // The MQTT inbox shares its room by the same senders.
    MqttImSdk::instance()->setClassSenders(teacherUid, memberUids, serviceSenderIds() + serviceUids);
    // The class's own senders keep their log lines however many ids others invent.
    const QStringList known = QStringList {teacherUid} + memberUids + serviceUids + serviceSenderIds();
    for (LogSummary *log : {&m_receiveLog, &m_refusedLog, &m_unreadableLog})
        log->setKnownSenders(known);
    qInfo().noquote() << QStringLiteral("command senders of class %1: teacher %2, %3 members")
                             .arg(classId, teacherUid)
                             .arg(memberUids.size());
    qInfo().noquote() << QStringLiteral("service sender ids of class %1: %2").arg(classId).arg(serviceUids.size());
}

// Undoes setClassMembers, but not everything is forgotten: the check keeps the service ids of
// every class, and m_seenUuids is left as it is, so a late copy of a handled message is still
// recognised.
void SendAndReceiveMsg::clearClassMembers()
{
    m_commandCheck.clear();
    if (MqttImSdk *mqtt = Singleton<MqttImSdk>::existing())
        mqtt->clearClassSenders();
    for (LogSummary *log : {&m_receiveLog, &m_refusedLog, &m_unreadableLog})
        log->setKnownSenders(QStringList());
}

// Null brings the program's transports back. m_transports must not be left empty, because the send
// methods use it without a test.
void SendAndReceiveMsg::setTransportsForTesting(std::unique_ptr<MsgTransports> transports)
{
    m_transports = transports ? std::move(transports) : std::make_unique<SingletonMsgTransports>();
}

// ---- envelope ----

bool SendAndReceiveMsg::isKnownType(int type)
{
    // Built once, at the first call, from the enum's meta data, so a number added to
    // MessageType::Number is known here without another change.
    static const QSet<int> types = [] {
        QSet<int> known;
        const QMetaEnum values = QMetaEnum::fromType<MessageType::Number>();
        for (int i = 0; i < values.keyCount(); ++i)
            known.insert(values.value(i));
        return known;
    }();
    return types.contains(type);
}

QString SendAndReceiveMsg::msgTypeName(int type)
{
    // The name ends at the first underscore: WBDraw_New is logged as WBDraw, the same as the older
    // type. A number outside the enum has no key and gives an empty name, which receiveWithLine
    // uses to tell the two cases apart.
    const char *key = QMetaEnum::fromType<MessageType::Number>().valueToKey(type);
    if (!key)
        return QString();
    return QString::fromLatin1(key).section(QLatin1Char('_'), 0, 0);
}

int SendAndReceiveMsg::getSrc()
{
    return MsgPacker::getSrc();
}

void SendAndReceiveMsg::setVideoLocalPlayCapability(int value)
{
    m_packer.setVideoLocalPlayCapability(value);
    qInfo("setVideoLocalPlayCapability, value:%d", value);
}

// ---- sending ----

int SendAndReceiveMsg::imSdkType() const
{
    return GlobalDataMgr::instance()->sdkType();
}

// In an MQTT topic '/' separates levels and '+' and '#' are wildcards, so a peer id has to be a
// single plain level. publishPeerText does not test its destination, so this has to be asked
// before it is called.
bool SendAndReceiveMsg::isUsablePeer(const QString &destination, int type) const
{
    if (MqttBroker::isSafeTopicLevel(destination))
        return true;
    // The id itself is not printed: it may hold control characters.
    qWarning().noquote() << QStringLiteral("refused to send message type %1 to an unusable peer id (%2 characters)")
                                .arg(type)
                                .arg(destination.size());
    return false;
}

void SendAndReceiveMsg::writeSendAction(const QString &text, int type)
{
    ActionLog::instance()->actionIm(QStringLiteral("im_send_") + msgTypeName(type), sentExcerpt(text));
}

// For sends nobody follows up: the token is dropped, so a refusal by MQTT is not reported to the
// caller.
void SendAndReceiveMsg::sendChannelText(const QString &text, int type)
{
    publishChannelText(text);
    writeSendAction(text, type);
}

// With the RTM engine the same text leaves three times, over RTM, IM and MQTT; with another
// engine, over the last two. The copies share one uuid, by which a receiver keeps the first and
// drops the rest. Only MQTT's token is returned, so a tracked result speaks for MQTT and not for
// the other copies.
int SendAndReceiveMsg::publishChannelText(const QString &text)
{
    if (imSdkType() == kRtmSdkType) {
        m_transports->rtmSendChannelMessage(text);
        qInfo().noquote() << QStringLiteral("send IM msg, msg:%1 ").arg(sentExcerpt(text));
    }
    m_transports->imSendChannelMessage(text, QString());
    return m_transports->mqttSendChannelMsg(text);
}

// The id is read back from the packed text rather than made here, so the text must be a complete
// envelope with its uuid. That makes the id the caller holds the same one the receivers see.
QString SendAndReceiveMsg::sendTrackedChannelText(const QString &text, int type)
{
    ImMsgHeader header;
    ImMsgHeader::fromJson(parseJsonText(text.toUtf8()).object(), header);
    const QString msgId = header.uuid;
    // An id goes into the order once only. If it stood there twice, the removal of its first place
    // would delete a text whose second place is still counted as kept.
    if (!m_trackedTexts.contains(msgId)) {
        m_trackedOrder.append(msgId);
        // With 200 ids held, the next makes 201, and the oldest leaves together with its text.
        // resendTrackedMsg then answers false for it.
        while (m_trackedOrder.size() > kMaxTrackedMsgs)
            m_trackedTexts.remove(m_trackedOrder.takeFirst());
    }
    // Kept whether or not the publish below is refused, since a refused message is just the one
    // that may need a re-send.
    m_trackedTexts.insert(msgId, text);
    trackToken(publishChannelText(text), msgId);
    writeSendAction(text, type);
    return msgId;
}

int SendAndReceiveMsg::waitingSends() const
{
    return m_transports->waitingSends();
}

bool SendAndReceiveMsg::classJoined() const
{
    return m_transports->classJoined();
}

// Publishes the kept text unchanged, so its uuid is the old one and a member who already has the
// message drops the copy. The new token is tied to the same id, so the new result is reported
// under the id the caller knows. Texts are kept by sendTrackedChannelText, not by the peer
// version.
bool SendAndReceiveMsg::resendTrackedMsg(const QString &msgId)
{
    const auto it = m_trackedTexts.constFind(msgId);
    if (it == m_trackedTexts.constEnd()) {
        qWarning().noquote() << QStringLiteral("no such msgId: ") + msgId;
        return false;
    }
    trackToken(publishChannelText(it.value()), msgId);
    return true;
}

// Ties an MQTT token to a message id until a result slot takes it out again. It can only run once
// the publish has returned, so the transport must deliver its results later and not from inside
// the send call, or the slot would find no id for the token.
void SendAndReceiveMsg::trackToken(int token, const QString &msgId)
{
    // A refused send has no token and no later result, so the error starts here. The queued call
    // runs from the event loop, and Qt discards it if this object is gone by then.
    if (token < 0) {
        // Reported after the caller has the id, as a delivery result would be.
        QMetaObject::invokeMethod(
            this, [this, msgId, token] { emit signal_onMessageSendError(msgId, token); }, Qt::QueuedConnection);
        return;
    }
    // Results that never come must not pile up.
    if (m_tokenMsgIds.size() >= kMaxPendingTokens)
        m_tokenMsgIds.clear();
    // When 1000 tokens were waiting, the map has just been emptied and this is its first entry.
    // Results for the dropped tokens then find no id and emit nothing.
    m_tokenMsgIds.insert(token, msgId);
}

void SendAndReceiveMsg::sendPeerText(const QString &text, int type, const QString &destination)
{
    publishPeerText(text, destination);
    writeSendAction(text, type);
}

// The counterpart of publishChannelText for one member, with the same choice of transports and
// again only MQTT's token as the answer.
int SendAndReceiveMsg::publishPeerText(const QString &text, const QString &destination)
{
    if (imSdkType() == kRtmSdkType) {
        m_transports->rtmSendPeerMessage(destination, text);
        qInfo().noquote() << QStringLiteral("send IM Peer msg, dstUid:%1,msg:%2 ").arg(destination, sentExcerpt(text));
    }
    m_transports->imSendC2CMessage(text, destination, TencentIMSdk::kConversationC2C, QString());
    return m_transports->mqttSendPeerMsg(destination, text);
}

// Only the result is tracked here, not the text, so resendTrackedMsg does not find the returned
// id.
QString SendAndReceiveMsg::sendTrackedPeerText(const QString &text, int type, const QString &destination)
{
    ImMsgHeader header;
    ImMsgHeader::fromJson(parseJsonText(text.toUtf8()).object(), header);
    const QString msgId = header.uuid;
    trackToken(publishPeerText(text, destination), msgId);
    writeSendAction(text, type);
    return msgId;
}

// Gives a send that does not go out the same shape as a tracked one: the caller gets a fresh id
// now, and signal_onMessageSendError follows with that id and code -1 once the event loop runs.
// Callers thus need a single way of handling failure.
QString SendAndReceiveMsg::reportUnsent()
{
    const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    trackToken(-1, msgId);
    return msgId;
}

// Goes over MQTT alone, whichever engine is in use. The token is handed to the caller and not put
// into m_tokenMsgIds, so the result slots find no message id for it and emit no signal.
int SendAndReceiveMsg::sendServerText(const QString &text, int type)
{
    const int token = m_transports->mqttSendServerMsg(text);
    qInfo().noquote() << QStringLiteral("have sent mqtt msg. content:%1").arg(sentExcerpt(text));
    writeSendAction(text, type);
    return token;
}

// Follows sendServerText in all but the transport call, including the untracked token.
int SendAndReceiveMsg::sendRtcChangeText(const QString &text, int type)
{
    const int token = m_transports->mqttSendRtcChangeMsg(text);
    qInfo().noquote() << QStringLiteral("have sent mqtt msg. content:%1").arg(sentExcerpt(text));
    writeSendAction(text, type);
    return token;
}

void SendAndReceiveMsg::emitChatOkMsg(const QString &content, const QString &msgId)
{
    emit signal_onChatOkMsg(content, msgId);
}

// ---- send results ----

void SendAndReceiveMsg::slot_onRtmMessageSendError(const QString &msgId, int ecode)
{
    qCritical().noquote() << QStringLiteral("send msg failed,errorCode:%1").arg(ecode);
    ActionLog::instance()->actionError(
        QStringLiteral("rtm_message_send_failure"), QStringLiteral("{code:%1, msgId:%2}").arg(ecode).arg(msgId));
    emit signal_onMessageSendError(msgId, ecode);
}

// Only records the success. The signal for a delivered message is emitted by
// slot_mqtt_sendMsgSuccess, so a text that also went over RTM is not announced twice.
void SendAndReceiveMsg::slot_onRtmMessageSendSuccess(const QString &msgId)
{
    qDebug() << "slot_onRtmMessageSendSuccess, message id:" << msgId;
    ActionLog::instance()->actionNormal(
        QStringLiteral("rtm_message_send_success"), QStringLiteral("{msgId:%1}").arg(msgId));
}

// The pending record is looked up for the log line but stays with the manager after a failure; the
// success slot is the one that removes it.
void SendAndReceiveMsg::slot_onMessageSendError(const QString &msgId, int ecode)
{
    AgoraMsgRecord record;
    AgoraMsgMgr::instance()->findPendingMsg(msgId, record);
    emit signal_onMessageSendError(msgId, ecode);
    qCritical().noquote() << QStringLiteral("send msg failed,msg:%1").arg(sentExcerpt(record.toString()));
    ActionLog::instance()->actionError(
        QStringLiteral("sig_message_send_failure"), QStringLiteral("{code:%1, msgId:%2}").arg(ecode).arg(msgId));
}

void SendAndReceiveMsg::slot_onMessageSendSuccess(const QString &msgId)
{
    AgoraMsgRecord record;
    // Fetched before the removal, because the log line below still needs the record's text.
    AgoraMsgMgr::instance()->findPendingMsg(msgId, record);
    AgoraMsgMgr::instance()->removePendingMsg(msgId);
    qDebug().noquote() << QStringLiteral("send msg ok,msg:%1").arg(sentExcerpt(record.toString()));
    ActionLog::instance()->actionNormal(
        QStringLiteral("sig_message_send_success"), QStringLiteral("{msgId:%1}").arg(msgId));
}

// The IM transport reports by message id rather than by token, so the id is passed on directly and
// m_tokenMsgIds is not consulted.
void SendAndReceiveMsg::slot_onTencentMsgSendFailure(const QString &messageId, int errCode)
{
    qDebug().noquote()
        << QStringLiteral("slot_onTencentMsgSendFailure, message id:%1, error code:%2").arg(messageId).arg(errCode);
    ActionLog::instance()->actionError(
        QStringLiteral("sig_message_send_failure"), QStringLiteral("{code:%1, msgId:%2}").arg(errCode).arg(messageId));
    emit signal_onMessageSendError(messageId, errCode);
}

void SendAndReceiveMsg::slot_onTencentMsgSendSuccess(const QString &messageId)
{
    qDebug() << "slot_onTencentMsgSendSuccess, message id:" << messageId;
    ActionLog::instance()->actionNormal(
        QStringLiteral("sig_message_send_success"), QStringLiteral("{msgId:%1}").arg(messageId));
}

void SendAndReceiveMsg::slot_mqtt_sendMsgFailure(int token, int errCode, const QString &errMsg)
{
    qCritical().noquote()
        << QStringLiteral("send msg error, token:%1 errCode:%2, errMsg:%3").arg(token).arg(errCode).arg(errMsg);
    // take removes the pair, so a token is reported once at most. An empty id means a send nobody
    // tracks, such as one from sendServerText, or a token dropped when the map was emptied; the
    // failure then ends with the log line above.
    const QString msgId = m_tokenMsgIds.take(token);
    if (!msgId.isEmpty())
        emit signal_onMessageSendError(msgId, errCode);
}

void SendAndReceiveMsg::slot_mqtt_sendMsgSuccess(int token)
{
    // Takes the pair out as the failure slot does, which also keeps the map from filling with
    // finished sends.
    const QString msgId = m_tokenMsgIds.take(token);
    if (!msgId.isEmpty())
        emit signal_onMessageSendSuccess(msgId);
}

// ---- receiving ----

bool SendAndReceiveMsg::isFromTransportSender(
    const ImMsgHeader &header, const QString &transportSender, const char *transport)
{
    // A text that reads as no envelope (type 0 from nobody) claims nobody's name and is handled as such.
    if (header.sender == transportSender || (header.type == 0 && header.sender.isEmpty()))
        return true;
    // The sender is left empty in the log key, so all such drops of one transport share one
    // allowance and invented names cannot each earn a line.
    if (m_senderLog.admit(QString::fromLatin1(transport), QString())) {
        qWarning().noquote() << QStringLiteral("%1 message type %2 dropped: its sender %3 is not the one the transport "
                                               "reports, %4")
                                    .arg(QString::fromLatin1(transport))
                                    .arg(header.type)
                                    .arg(SenderId::excerpt(header.sender), SenderId::excerpt(transportSender));
    }
    return false;
}

// Each receiving slot follows this order: size, envelope, then receiveWithLine, with the RTM slots
// comparing the sender in between. The slot's log line is passed as a function, because only
// receiveWithLine knows whether it may be written.
void SendAndReceiveMsg::slot_onRtmMessageChannelReceive(
    const QString &channelId, const QString &uid, const QString &msg)
{
    // Checked before the message is logged whole.
    if (!ImMsgParsing::acceptsSize(msg.size(), "RTM channel"))
        return;
    const ImMsgParsing::ParsedMsg parsed = ImMsgParsing::parseMsg(msg);
    if (!isFromTransportSender(parsed.header, uid, "RTM channel"))
        return;
    // Capturing by reference works because receiveWithLine calls the function before it returns
    // and does not keep it.
    receiveWithLine(msg, parsed, [&](const QString &masked) {
        qInfo().noquote() << QStringLiteral("Agora rtm received channel message, channelId:%1, uid:%2, msg:%3")
                                 .arg(channelId, uid, masked);
    });
}

// For a peer message the peer id itself is the sender the transport reports, so it is what the
// envelope is compared with.
void SendAndReceiveMsg::slot_onRtmMessagePeerReceive(const QString &peerId, const QString &msg)
{
    // Checked before the message is logged whole.
    if (!ImMsgParsing::acceptsSize(msg.size(), "RTM peer"))
        return;
    const ImMsgParsing::ParsedMsg parsed = ImMsgParsing::parseMsg(msg);
    if (!isFromTransportSender(parsed.header, peerId, "RTM peer"))
        return;
    receiveWithLine(msg, parsed, [&](const QString &masked) {
        qInfo().noquote() << QStringLiteral("Agora rtm received peer message, peerId:%1, msg:%2").arg(peerId, masked);
    });
}

void SendAndReceiveMsg::slot_onTencentReceiveMsg(const QString &msg)
{
    // Checked before the message is logged whole.
    if (!ImMsgParsing::acceptsSize(msg.size(), "IM"))
        return;
    receiveWithLine(msg, ImMsgParsing::parseMsg(msg),
        [](const QString &masked) { qDebug() << "Receive tencent im message." << masked; });
}

// MQTT has read the envelope already and passes it along, which saves a second parse. The text
// serves the size check and the log, while the handling goes by parsed, so the two must belong to
// the same message.
void SendAndReceiveMsg::slot_receiveMqttMsg(const QString &strMsg, const ImMsgParsing::ParsedMsg &parsed)
{
    // Checked before the message is logged whole.
    if (!ImMsgParsing::acceptsSize(strMsg.size(), "MQTT"))
        return;
    receiveWithLine(strMsg, parsed, [](const QString &masked) { qDebug() << "MQTT receive: " << masked; });
}

// The way in for a text that no slot has logged: the null function leaves out the arrival line,
// and all other steps are the same.
void SendAndReceiveMsg::receiveMsg(const QString &text)
{
    // Too long to come from a class member's program: dropped unread. The receiving slots check before their line.
    if (!ImMsgParsing::acceptsSize(text.size(), "classroom"))
        return;
    receiveWithLine(text, ImMsgParsing::parseMsg(text), nullptr);
}

// The order of the steps matters. Sender form comes before logging, so an unusable id is not used
// as a log key; logging comes before the duplicate test, so repeated copies still show as
// arrivals; and the uuid is remembered only after repeats and our own echoes are gone.
void SendAndReceiveMsg::receiveWithLine(
    const QString &text, const ImMsgParsing::ParsedMsg &parsed, const std::function<void(const QString &)> &slotLine)
{
    // 1. The envelope, read by the transport or the receiving slot; a text that is not JSON goes on as a message of
    // type 0 from nobody.
    const ImMsgHeader &header = parsed.header;
    const int parseError = parsed.error;

    // Before anything reads the sender: one that is not written as the service writes user ids could be read two
    // ways (the broker's reader and ours), so nobody may act on it or show it.
    if (!SenderId::isUsable(header.type, header.sender)) {
        // One fixed key for every malformed sender, so that varying the id does not bring more log
        // lines.
        if (m_senderLog.admit(QStringLiteral("not a plain user id"), QString())) {
            qWarning().noquote() << QStringLiteral("message type %1 dropped: its sender %2 is not a plain user id")
                                        .arg(header.type)
                                        .arg(SenderId::excerpt(header.sender));
        }
        return;
    }

    // Every line about this message, the slot's included, is written only while its kind and sender are not
    // flooding; the masking is paid only for lines that are written, and a line holds a bounded excerpt. Types
    // outside the protocol share one kind, so that invented ones cannot take the places of the real ones.
    const bool logged = m_receiveLog.admit(
        isKnownType(header.type) ? QString::number(header.type) : QStringLiteral("unknown"), header.sender);
    const QString masked = logged ? maskedExcerpt(text) : QString();
    if (logged && slotLine)
        slotLine(masked);
    // An unreadable text is an error, counted apart from the received lines.
    if (parseError != 0 && m_unreadableLog.admit(QStringLiteral("not JSON"), header.sender)) {
        // The excerpt is reused if the arrival line made one, and made here if only the error line
        // was admitted. The %s of asprintf expects UTF-8, and the temporary byte array lives until
        // the whole statement ends.
        qCritical().noquote() << QString::asprintf(
            "parse json error:%d, json:%s", parseError, (logged ? masked : maskedExcerpt(text)).toUtf8().constData());
    }

    // 2. Already handled through another transport.
    const RecentUuids::Key uuidKey = RecentUuids::keyOf(header.uuid);
    // Messages without a uuid skip the test. They all have the same key, so otherwise the first of
    // them would silence every later one, unreadable texts included.
    if (!header.uuid.isEmpty() && m_seenUuids.contains(uuidKey))
        return;

    // 3. Our own message coming back from a channel or topic. Before login there is no own id to match.
    const QString ownUid = GlobalCurrentUser::uid();
    // Returns before the uuid is stored, so our own echoes take no places from other members'
    // messages in m_seenUuids.
    if (!ownUid.isEmpty() && header.sender == ownUid)
        return;

    // 4.-7.
    const ImMsgInfo info {header.sender};
    // Goes out ahead of the typed signal, so a directly connected listener knows the sender's
    // version before it handles the message. It is emitted even for a command that dispatch then
    // refuses.
    emit signal_protocolVersion(info, header.version);
    if (header.video_local_play_capability == 1)
        emit signal_receiveVideoLocalCapability(info);
    // Stored before dispatch, so that a second copy arriving while a handler runs an event loop is
    // already recognised. A command that dispatch refuses is remembered as well, and its copy from
    // another transport is dropped in step 2.
    m_seenUuids.insert(uuidKey);

    // 8.
    if (logged) {
        // A type without a name gets a log line but no action record. It still goes on to
        // dispatch, where the default case ends it.
        const QString name = msgTypeName(header.type);
        if (!name.isEmpty()) {
            qInfo() << "receiveMsg msgType:" << name << "\n json:" << masked;
            ActionLog::instance()->actionIm(QStringLiteral("im_receive_") + name, masked);
        } else {
            qInfo().noquote()
                << QStringLiteral("Receive not support message type:%1, msg:%2 ").arg(header.type).arg(masked);
        }
    }

    // 9.
    dispatch(header.type, parsed, info);
}

bool SendAndReceiveMsg::acceptsStroke(int type, const ImMsgInfo &info, int points)
{
    // The limit itself is allowed; one point more drops the whole stroke instead of shortening it,
    // so receivers get a stroke complete or not at all.
    if (points <= StrokeCodec::kMaxStrokePoints)
        return true;
    if (m_refusedLog.admit(QString::number(type), info.uid)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 from %2 dropped: %3 points, more than %4")
                                    .arg(type)
                                    .arg(leftWhole(info.uid, 64))
                                    .arg(points)
                                    .arg(StrokeCodec::kMaxStrokePoints);
    }
    return false;
}

// Turns one accepted message into its typed signal. The command check comes before the switch, so
// a refused command reaches no handler. A new type needs a case here and, if it steers the class,
// a place in CommandSenderCheck::groupOf, since types missing there pass from any sender.
void SendAndReceiveMsg::dispatch(int type, const ImMsgParsing::ParsedMsg &parsed, const ImMsgInfo &info)
{
    QString reason;
    // Looked up once for the sender check and the payload. A stroke read straight from its text has no object;
    // strokes are no command, so the check needs none.
    const QJsonValue payload = parsed.object.value(QLatin1String("data"));
    if (!m_commandCheck.allows(type, payload.toObject(), info.uid, &reason)) {
        // Refusals are limited by type and sender, so a member repeating a forbidden command
        // cannot fill the log. The id is cut to 64 because its length is the sender's choice.
        if (m_refusedLog.admit(QString::number(type), info.uid))
            qWarning() << "refused command, type:" << type << "sender:" << leftWhole(info.uid, 64) << "-"
                       << qPrintable(reason);
        return;
    }

    switch (type) {
    case MessageType::Text:
        emit signal_receiveTextMsg(info, readPayload<TextMessage>(payload));
        emit signal_receiveMessageWarn();
        break;
    case MessageType::Picture:
        emit signal_receiveImageMsg(info, readPayload<ImageMessage>(payload));
        emit signal_receiveMessageWarn();
        break;
    case MessageType::Chat:
        emit signal_receiveChatMsg(info, readPayload<ChatMessage>(payload));
        break;
    case MessageType::EnterClass:
    case MessageType::ExitClass: {
        // Only a text that parsed has a type: the message read already is the whole text.
        ImMsg<ProtocolEnterOrLeaveClass> msg;
        ImMsg<ProtocolEnterOrLeaveClass>::fromJson(parsed.object, msg);
        if (type == MessageType::EnterClass)
            emit signal_receiveEnterClass(info, msg.data);
        else
            emit signal_receiveExitClass(info, msg.data);
        break;
    }
    // Both types arrive at the same signal, which carries no type number, so receivers cannot tell
    // which of the two was sent.
    case MessageType::JoinChannel:
    case MessageType::UserJoin:
        emit signal_receiveJoinChannelMsg(info, readPayload<JoinChannelEntity>(payload));
        break;
    case MessageType::KickOutClass:
        emit signal_receiveClassKickOutMsg(info, readPayload<ClassKickOut>(payload));
        break;
    case MessageType::WBDraw: {
        // The older stroke form holds its points as JSON text inside objectdetail. It is read here
        // only for the point count and the colour; receivers get the draw record as it came.
        const DrawUnitData draw = readPayload<DrawUnitData>(payload);
        DrawObjectDetail detail;
        // A detail that cannot be read does not by itself stop the draw signal; it sets the
        // reported colour to 0.0.
        const bool hasDetail = DrawObjectDetail::fromJsonString(draw.objectdetail, detail);
        if (!acceptsStroke(type, info, detail.element.ptArray.size()))
            break;
        emit signal_receiveDrawMsg(info, draw);
        emit signal_updateStudentDrawColor(info.uid, hasDetail ? detail.element.color : 0.0);
        break;
    }
    case MessageType::WBPage:
        emit signal_receiveTurnToPageMsg(info, readPayload<TurnToPageData>(payload));
        break;
    case MessageType::WBErasure:
        emit signal_receiveErasureMsg(info, readPayload<ErasureData>(payload));
        break;
    case MessageType::WBText:
        emit signal_receiveWBTextMsg(info, readPayload<WBTextData>(payload));
        break;
    case MessageType::WBDraw_New: {
        // The stroke has to be tried first: when it was read straight from the text there is no
        // object, and the payload would yield only defaults. The fallback serves messages that
        // were parsed the ordinary way.
        const DrawUnitEntity draw = parsed.stroke ? *parsed.stroke : readPayload<DrawUnitEntity>(payload);
        if (!acceptsStroke(type, info, draw.ptArray.size()))
            break;
        emit signal_receiveNewDrawMsg(info, draw);
        emit signal_updateStudentDrawColor(info.uid, draw.color);
        break;
    }
    case MessageType::WBUndo:
        emit signal_receiveUndoDrawMsg(info, readPayload<UndoDrawData>(payload));
        break;
    case MessageType::ShareingDesktop:
        emit signal_receiveSharingDesktopMsg(info, readPayload<SharingDesktop>(payload));
        break;
    case MessageType::FunctionControl:
        emit signal_receiveFunctionControl(info, readPayload<FunctionControl>(payload));
        break;
    case MessageType::Encourage:
        emit signal_receiveEncourageMsg(info, readPayload<EncourageMessage>(payload));
        break;
    case MessageType::HighlightPerson:
        emit signal_receiveHighlightPerson(info, readPayload<HighlightPerson>(payload));
        break;
    case MessageType::Prize:
        emit signal_receiveAwardControl(info, readPayload<PrizeModelAwardControl>(payload));
        break;
    case MessageType::ClassMode:
        emit signal_receiveClassModelControl(info, readPayload<ClassModelControl>(payload));
        break;
    case MessageType::EnlargeVideo:
        emit signal_receiveEnlargeVideoMsg(info, readPayload<EnlargeVideoPerson>(payload));
        break;
    case MessageType::VideoControl:
        emit signal_receiveVideoControl(info, readPayload<ProtocolVideoControl>(payload));
        break;
    case MessageType::SendSysMsg:
        emit signal_receiveSendSysMsg(info, readPayload<SendSysMsg>(payload));
        break;
    case MessageType::RefreshApp: {
        // Held in a local because both the log line and the signal need it.
        const RefreshApp refresh = readPayload<RefreshApp>(payload);
        qInfo().noquote() << QStringLiteral("<AppRestart> msgtype:%1 RefreshType:%2").arg(type).arg(refresh.type);
        emit signal_receiveRefreshApp(info, refresh);
        break;
    }
    case MessageType::RequestDeivceInfo:
        emit signal_receiveRequestDeivceInfo(info, readPayload<RequestDeivceInfo>(payload));
        break;
    case MessageType::ResponseDeviceInfo:
        emit signal_receiveResponseDeviceInfo(info, readPayload<ResponseDeviceInfo>(payload));
        break;
    case MessageType::SwitchDevice:
        emit signal_receiveSwitchDevice(info, readPayload<SwitchDevice>(payload));
        break;
    case MessageType::SetVideoProfile:
        emit signal_receiveSetVideoProfileMsg(info, readPayload<SetVideoProfileMsg>(payload));
        break;
    case MessageType::HelpdeskTeacher:
        emit signal_receiveHelpdeskTeacherMsg(info, readPayload<HelpdeskTeacherEntiry>(payload));
        break;
    case MessageType::TeacherTruant:
        emit signal_receiveClassCancelMsg(info, readPayload<ClassCancelHint>(payload));
        break;
    case MessageType::Vistrel_Helpdesk:
        emit signal_receiveVistrelHelpdeskMsg(info, readPayload<VistrelHelpdeskEntity>(payload));
        // As with Text and Picture, a second signal without a payload follows the typed one. Chat
        // has none, so a new message type that should warn needs this line of its own.
        emit signal_receiveMessageWarn();
        break;
    case MessageType::SdkSwitchCmd:
        emit signal_receiveSdkSwitchCmd(info, readPayload<ProtocolSdkSwitchCmd>(payload));
        break;
    case MessageType::SdkSwitchReply:
        emit signal_receiveSdkSwitchReply(info, readPayload<ProtocolSdkSwitchReply>(payload));
        break;
    case MessageType::UserVideoMuted:
        emit signal_receiveVideoMuted(info, readPayload<ProtocolUserVideoMuted>(payload));
        break;
    case MessageType::SwitchMaterial:
        emit signal_receiveMaterialSwitchMsg(info, readPayload<ClassMaterialSwitch>(payload));
        break;
    case MessageType::WebPageTrigger:
        emit signal_receiveClickElementMsg(info, readPayload<ClassClickElement>(payload));
        break;
    default:
        // 0, the declared-only types, 112 (the MQTT transport acts on it), 612, 630 and numbers outside the
        // table: logged and recorded above, no typed signal.
        break;
    }
}
