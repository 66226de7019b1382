/*
 * Passes login, channel and send requests straight to the RTM service, and turns its later reports
 * into log lines and signals. Reports arrive through the callback object as queued calls to the
 * slots, so a request returns before its outcome is known. The uid and channel id of the latest
 * request are kept here, because the login, join and leave reports do not name them. The order is
 * init, login, joinChannel, then sending; without a service the requests do nothing beyond logging
 * and storing the uid.
 */
#include "signal/AgoraIMRtmMgr.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/LogMask.h"
#include "platform/rtm/IAgoraRtmService.h"
#include "signal/AgoraRtmCallback.h"

#include <QDebug>

namespace {

// The service's warning level and the log file size in kilobytes.
constexpr int kLogFilter = 14;
constexpr int kLogFileSize = 512;

// Shared by both kinds of send. With both flags off, a message is for members who are online now:
// it is neither held for an offline peer nor kept as history.
agora::rtm::SendMessageOptions sendOptions()
{
    agora::rtm::SendMessageOptions options;
    options.enableOfflineMessaging = false;
    options.enableHistoricalMessaging = false;
    return options;
}

} // namespace

AgoraIMRtmMgr::AgoraIMRtmMgr()
{
    // signal_onLoginSuccess carries a uint32_t; a queued connection finds an argument's type by
    // the name in the signature, so that name has to be registered.
    qRegisterMetaType<uint32_t>("uint32_t");
}

AgoraIMRtmMgr::~AgoraIMRtmMgr()
{
    // The channel and the service call back until they are released; the handler may go only after.
    if (m_channel)
        m_channel->release();
    m_channel = nullptr;
    if (m_service)
        m_service->release(false);
    m_service = nullptr;
    delete m_callback;
}

void AgoraIMRtmMgr::init(const QString &logFilePath)
{
    m_logFilePath = logFilePath;
    qInfo().noquote() << QStringLiteral("Agora rtm init.");
    qInfo().noquote() << QStringLiteral("Agora RTM SDK version: %1").arg(sdkVersion());
    m_service = createRtmService();
    // m_service stays null after this return, which is the state the null checks in the other
    // methods rely on.
    if (!m_service) {
        qCritical().noquote() << QStringLiteral("Create rtm sevice failed.");
        return;
    }
    // Made before initialize, which takes it as the event handler. The same object also serves as
    // the handler of each channel made in joinChannel.
    m_callback = new AgoraRtmCallback(this);
    if (m_service->initialize(agoraAppId().toUtf8().constData(), m_callback) < 0) {
        qCritical().noquote() << QStringLiteral("Initialize RTM serivice failed.");
        return;
    }
    m_service->setLogFilter(kLogFilter);
    m_service->setLogFileSize(kLogFileSize);
    m_service->setLogFile(logFilePath.toUtf8().constData());
}

QString AgoraIMRtmMgr::sdkVersion() const
{
    const char *version = getRtmSdkVersion();
    return version ? QString::fromUtf8(version) : QString();
}

// An empty token stays empty and any other becomes three asterisks, so the log shows whether a
// token was given but not its length.
QString AgoraIMRtmMgr::maskedToken(const QString &token)
{
    return token.isEmpty() ? QString() : QStringLiteral("***");
}

void AgoraIMRtmMgr::login(const QString &uid, const QString &token)
{
    qInfo().noquote() << QStringLiteral("Login rtm uid: %1, token: %2").arg(uid, maskedToken(token));
    // Stored before the service check and before the call, since the login and logout slots read
    // the uid from here.
    m_uid = uid;
    if (!m_service) {
        qCritical().noquote() << QStringLiteral("Login rtm failed, where rtm serivce null");
        return;
    }
    // Both UTF-8 buffers are temporaries that live until this statement ends, so the pointers are
    // valid during the call only.
    m_service->login(token.toUtf8().constData(), uid.toUtf8().constData());
}

void AgoraIMRtmMgr::logout()
{
    qInfo().noquote() << QStringLiteral("Logout rtm now.");
    if (m_service)
        m_service->logout();
}

void AgoraIMRtmMgr::joinChannel(const QString &channelId)
{
    qInfo().noquote() << QStringLiteral("AgoraIMRtmMgr::joinChannel, channelid:%1").arg(channelId);
    if (!m_service)
        return;
    // Set before join() so that the join result and the messages that follow can be labelled with
    // it; without a service the former id stays.
    m_channelId = channelId;
    // The service may hand back the object already held, and releasing that one would destroy the
    // channel about to be joined, hence the comparison below. A null result still drops the
    // earlier channel and turns sending off.
    agora::rtm::IChannel *channel = m_service->createChannel(channelId.toUtf8().constData(), m_callback);
    // The earlier channel object would otherwise stay open and unreachable.
    if (m_channel && channel != m_channel)
        m_channel->release();
    m_channel = channel;
    if (m_channel)
        m_channel->join();
}

void AgoraIMRtmMgr::leaveChannel()
{
    qInfo().noquote() << QStringLiteral("AgoraIMRtmMgr::leaveChannel");
    // The object and m_channelId are both kept: slot_onLeave still reports the id, and the object
    // is released when a later join gets a different one, or in the destructor.
    if (m_service && m_channel)
        m_channel->leave();
}

agora::rtm::IMessage *AgoraIMRtmMgr::textMessage(const QString &text)
{
    if (!m_service || !m_channel)
        return nullptr;
    agora::rtm::IMessage *message = m_service->createMessage();
    if (message)
        message->setText(text.toUtf8().constData());
    return message;
}

void AgoraIMRtmMgr::sendChannelMessage(const QString &text)
{
    // A non-null message implies that the service and the channel exist, so neither is checked
    // again here.
    if (agora::rtm::IMessage *message = textMessage(text)) {
        m_channel->sendMessage(message, sendOptions());
        // The message belongs to this side, so it is released once handed over, whatever the
        // outcome of the send.
        message->release();
    }
}

void AgoraIMRtmMgr::sendPeerMessage(const QString &peerId, const QString &text)
{
    if (agora::rtm::IMessage *message = textMessage(text)) {
        m_service->sendMessageToPeer(peerId.toUtf8().constData(), message, sendOptions());
        message->release();
    }
}

void AgoraIMRtmMgr::slot_onLoginSuccess()
{
    qInfo() << "slot_onLoginSuccess,user id: " << m_uid;
    ActionLog::instance()->actionNormal(QStringLiteral("sig_login_success"), QStringLiteral("{uid:%1}").arg(m_uid));
    bool ok = false;
    // The signal carries a number while m_uid is text: "12345" gives 12345, but "u12" or
    // "4294967296", one above the 32-bit range, fails to convert and is reported as 0.
    const uint32_t uid = m_uid.toUInt(&ok);
    emit signal_onLoginSuccess(ok ? uid : 0, 0);
    emit signal_networkStatusChanged(true);
}

void AgoraIMRtmMgr::slot_onLoginFailure(int errorCode)
{
    qCritical().noquote() << QString::asprintf("slot_onLogout, ecode:%d", errorCode);
    ActionLog::instance()->actionError(QStringLiteral("sig_login_failure"),
        QStringLiteral("{uid:%1, code:%2}").arg(m_uid, QString::number(errorCode)));
    emit signal_onLoginFailure(errorCode);
}

void AgoraIMRtmMgr::slot_onLogout(int errorCode)
{
    qInfo().noquote() << QString::asprintf("slot_onLogout, ecode:%d", errorCode);
    ActionLog::instance()->actionNormal(
        QStringLiteral("sig_login_logout"), QStringLiteral("{uid:%1, code:%2}").arg(m_uid, QString::number(errorCode)));
    // Any other code is logged but raises no signal.
    if (errorCode == 0)
        emit signal_onNorlmalLogut();
}

void AgoraIMRtmMgr::slot_onConnectionStateChanged(int state, int reason)
{
    qInfo().noquote()
        << QStringLiteral("Agora im rtm connection state changed, state: %1, reason: %2").arg(state).arg(reason);
    // Going online is announced by slot_onLoginSuccess, not by the connected state, and a
    // reconnect attempt does not count as offline; those states are logged only.
    switch (state) {
    case agora::rtm::CONNECTION_STATE_DISCONNECTED:
        emit signal_onDisconnected(reason);
        emit signal_networkStatusChanged(false);
        qWarning().noquote() << QStringLiteral("SDK 断开连接到 Agora RTM 系统。");
        break;
    case agora::rtm::CONNECTION_STATE_CONNECTING:
        qWarning().noquote() << QStringLiteral("SDK 正在登录 Agora RTM 系统。");
        break;
    case agora::rtm::CONNECTION_STATE_CONNECTED:
        qInfo().noquote() << QStringLiteral("SDK 已登录 Agora RTM 系统。");
        break;
    case agora::rtm::CONNECTION_STATE_RECONNECTING:
        qWarning().noquote() << QStringLiteral(
            "SDK 与 Agora RTM 系统连接由于网络原因出现中断，SDK 正在尝试自动重连 Agora RTM 系统。");
        break;
    case agora::rtm::CONNECTION_STATE_ABORTED:
        // Only a login of the same id elsewhere raises a signal here. No network status goes with
        // it, so listeners have to handle signal_onKicked itself.
        if (reason == agora::rtm::CONNECTION_CHANGE_REASON_REMOTE_LOGIN) {
            emit signal_onKicked();
            qWarning().noquote() << QStringLiteral("停止登录 Agora RTM 系统，可能同一个ID在其他地方登录了。");
        }
        break;
    default:
        break;
    }
}

// Both kinds of send end here, with 0 as the one success code. Message 42 with code 0 emits
// success for "42"; with code 5 it emits an error for "42" and 5. The signals do not tell channel
// from peer messages.
void AgoraIMRtmMgr::sendResult(qlonglong messageId, int code)
{
    const QString id = QString::number(messageId);
    if (code == 0)
        emit signal_onMessageSendSuccess(id);
    else
        emit signal_onMessageSendError(id, code);
}

void AgoraIMRtmMgr::slot_onSendChannelMessageResult(qlonglong messageId, int state)
{
    qInfo().noquote()
        << QStringLiteral("slot_onSendChannelMessageResult,channel messageID: %1, state: %2").arg(messageId).arg(state);
    sendResult(messageId, state);
}

void AgoraIMRtmMgr::slot_onSendPeerMessageResult(qlonglong messageId, int errorCode)
{
    qInfo().noquote()
        << QStringLiteral("slot_onSendPeerMessageResult, messageID: %1, errorCode: %2").arg(messageId).arg(errorCode);
    sendResult(messageId, errorCode);
}

void AgoraIMRtmMgr::slot_onJoinSuccess()
{
    // The id is that of the latest joinChannel call.
    emit signal_onChannelJoined(m_channelId);
}

void AgoraIMRtmMgr::slot_onJoinFailure(int errorCode)
{
    qCritical() << "slot_onJoinFailure, channel id: " << m_channelId << " join error code: " << errorCode;
    emit signal_onChannelJoinFailed(m_channelId, errorCode);
}

void AgoraIMRtmMgr::slot_onLeave(int errorCode)
{
    qInfo() << "slot_onLeave,channel id: " << m_channelId << " leave channel code: " << errorCode;
    // Emitted for failed leaves too, so listeners must look at the code.
    emit signal_onChannelLeaved(m_channelId, errorCode);
}

void AgoraIMRtmMgr::slot_onMessageReceived(const QString &userId, const QString &message)
{
    qInfo() << "slot_onMessageReceived: channel userid: " << userId << " message: " << maskedExcerpt(message);
    // The signal carries the full text; the log line above gets only what maskedExcerpt returns.
    emit signal_onMessageChannelReceive(m_channelId, userId, message);
}

void AgoraIMRtmMgr::slot_onMessageReceivedFromPeer(const QString &peerId, const QString &message)
{
    qInfo() << "slot_onMessageReceivedFromPeer: peerid: " << peerId << " message: " << maskedExcerpt(message);
    // Peer messages are passed on without a channel id, unlike channel messages.
    emit signal_onMessagePeerReceive(peerId, message);
}

void AgoraIMRtmMgr::slot_onMemberJoined(const QString &uid)
{
    qInfo() << "slot_onMemberJoined, user id: " << uid;
    emit signal_onChannelUserJoined(uid);
}

void AgoraIMRtmMgr::slot_onMemberLeft(const QString &uid)
{
    qInfo() << "slot_onMemberLeft, user id: " << uid;
    emit signal_onChannelUserLeaved(uid);
}
