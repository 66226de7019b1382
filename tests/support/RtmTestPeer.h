// Another member's program on the loopback RTM service, speaking the SDK interface directly: it logs in,
// joins a channel, sends, and records what reaches it (from the service's thread).
#pragma once

#include "platform/rtm/IAgoraRtmService.h"

#include <QMutex>
#include <QString>
#include <QStringList>

namespace pelto::test {

class RtmTestPeer : public agora::rtm::IRtmServiceEventHandler, public agora::rtm::IChannelEventHandler
{
public:
    explicit RtmTestPeer(const QString &uid);
    ~RtmTestPeer() override;
    RtmTestPeer(const RtmTestPeer &) = delete;
    RtmTestPeer &operator=(const RtmTestPeer &) = delete;

    void loginAndJoin(const QString &channelId);
    void sendToChannel(const QString &text);
    void sendToPeer(const QString &peer, const QString &text);
    // "joined", "channel:<sender>:<text>" and "peer:<sender>:<text>", in arrival order.
    QStringList received() const;

    void onMessageReceivedFromPeer(const char *peerId, const agora::rtm::IMessage *message) override;
    void onMessageReceived(const char *userId, const agora::rtm::IMessage *message) override;
    void onJoinSuccess() override;

private:
    void add(const QString &event);

    QString m_uid;
    agora::rtm::IRtmService *m_service;
    agora::rtm::IChannel *m_channel = nullptr;
    mutable QMutex m_mutex;
    QStringList m_events;
};

} // namespace pelto::test
