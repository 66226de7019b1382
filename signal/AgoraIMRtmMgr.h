// The RTM signalling transport: logs the class user in with the class's token, joins one channel per
// class (the class id), sends classroom messages to it or to one member and turns what the service
// reports into signals on the GUI thread. Without a service (this platform's builds) it logs and does
// nothing, and classes run over MQTT.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

#include <cstdint>

class AgoraRtmCallback;

namespace agora {
namespace rtm {
class IRtmService;
class IChannel;
class IMessage;
} // namespace rtm
} // namespace agora

class AgoraIMRtmMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(AgoraIMRtmMgr)
public:
    // Releases the service before anything else goes, so no callback reaches a dead object.
    ~AgoraIMRtmMgr() override;

    using SingletonMgrBase::init;
    // Creates and initialises the service, once, with the file it logs to.
    void init(const QString &logFilePath);
    QString sdkVersion() const;
    QString logFilePath() const { return m_logFilePath; }

    void login(const QString &uid, const QString &token);
    void logout();
    void joinChannel(const QString &channelId);
    void leaveChannel();
    // Sends on the joined class channel, or to one peer (a channel object is needed for both); without
    // them nothing happens. The outcome arrives later through the two send signals.
    void sendChannelMessage(const QString &text);
    void sendPeerMessage(const QString &peerId, const QString &text);

signals:
    void signal_onLoginSuccess(uint32_t uid, int fd);
    void signal_onLoginFailure(int errorCode);
    void signal_onNorlmalLogut();
    void signal_onDisconnected(int ecode);
    void signal_networkStatusChanged(bool isConnected);
    void signal_onMessageSendError(const QString &msgId, int ecode);
    void signal_onMessageSendSuccess(const QString &msgId);
    void signal_onMessagePeerReceive(const QString &peerId, const QString &message);
    void signal_onChannelJoined(const QString &channelId);
    void signal_onChannelJoinFailed(const QString &channelId, int ecode);
    void signal_onChannelLeaved(const QString &channelId, int ecode);
    void signal_onMessageChannelReceive(const QString &channelId, const QString &uid, const QString &msg);
    void signal_onChannelUserJoined(const QString &uid);
    void signal_onChannelUserLeaved(const QString &uid);
    void signal_onKicked();

public slots:
    // Invoked by the handler only, by name and queued.
    void slot_onLoginSuccess();
    void slot_onLoginFailure(int errorCode);
    void slot_onLogout(int errorCode);
    void slot_onConnectionStateChanged(int state, int reason);
    void slot_onSendPeerMessageResult(qlonglong messageId, int errorCode);
    void slot_onMessageReceivedFromPeer(const QString &peerId, const QString &message);
    void slot_onJoinSuccess();
    void slot_onJoinFailure(int errorCode);
    void slot_onLeave(int errorCode);
    void slot_onMessageReceived(const QString &userId, const QString &message);
    void slot_onSendChannelMessageResult(qlonglong messageId, int state);
    void slot_onMemberJoined(const QString &uid);
    void slot_onMemberLeft(const QString &uid);

private:
    AgoraIMRtmMgr();
    void sendResult(qlonglong messageId, int code);
    // A message holding the text, to be released by the caller; null without a service or a channel.
    agora::rtm::IMessage *textMessage(const QString &text);
    // The text with the token left out, for the log.
    static QString maskedToken(const QString &token);

    AgoraRtmCallback *m_callback = nullptr;
    agora::rtm::IRtmService *m_service = nullptr;
    agora::rtm::IChannel *m_channel = nullptr;
    QString m_channelId;
    QString m_uid;
    QString m_logFilePath;
};
