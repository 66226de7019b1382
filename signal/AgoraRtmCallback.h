// The handler the messaging service reports to, on its own threads: each answered callback converts its
// texts and hands the call to the manager's slot of the same meaning, by name and queued, so that every
// state change, log line and signal happens on the GUI thread.
#pragma once

#include "platform/rtm/IAgoraRtmService.h"

#include <QGenericArgument>
#include <QObject>

// Both handler interfaces report send results as onSendMessageResult with the same arguments; one
// override would answer both, so each part renames its own.
class RtmServiceHandlerPart : public agora::rtm::IRtmServiceEventHandler
{
public:
    void onSendMessageResult(long long messageId, int errorCode) final
    {
        onSendPeerMessageResult(messageId, errorCode);
    }
    virtual void onSendPeerMessageResult(long long messageId, int errorCode) = 0;
};

class RtmChannelHandlerPart : public agora::rtm::IChannelEventHandler
{
public:
    void onSendMessageResult(long long messageId, int state) final { onSendChannelMessageResult(messageId, state); }
    virtual void onSendChannelMessageResult(long long messageId, int state) = 0;
};

class AgoraRtmCallback : public QObject, public RtmServiceHandlerPart, public RtmChannelHandlerPart
{
public:
    explicit AgoraRtmCallback(QObject *target);

    // Queues slot(args) on the target; a slot the target does not have is logged and reported false.
    bool invokeSlot(
        const char *slot, QGenericArgument a0 = QGenericArgument(), QGenericArgument a1 = QGenericArgument()) const;

    // Service handler.
    void onLoginSuccess() override;
    void onLoginFailure(int errorCode) override;
    void onLogout(int errorCode) override;
    void onConnectionStateChanged(
        agora::rtm::CONNECTION_STATE state, agora::rtm::CONNECTION_CHANGE_REASON reason) override;
    void onSendPeerMessageResult(long long messageId, int errorCode) override;
    void onMessageReceivedFromPeer(const char *peerId, const agora::rtm::IMessage *message) override;

    // Channel handler.
    void onJoinSuccess() override;
    void onJoinFailure(int errorCode) override;
    void onLeave(int errorCode) override;
    void onMessageReceived(const char *userId, const agora::rtm::IMessage *message) override;
    void onSendChannelMessageResult(long long messageId, int state) override;
    void onMemberJoined(agora::rtm::IChannelMember *member) override;
    void onMemberLeft(agora::rtm::IChannelMember *member) override;

private:
    QObject *m_target;
};
