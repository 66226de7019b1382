// The RTM signalling transport; the vendor service is not on this platform, so it stays idle: its sends do
// nothing and its signals never fire until a real service stands behind it.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class AgoraIMRtmMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(AgoraIMRtmMgr)
public:
    using SingletonMgrBase::init;
    // Sets the transport up with the file its service logs to.
    void init(const QString &logFilePath);
    QString sdkVersion() const;
    QString logFilePath() const { return m_logFilePath; }

    // Sends on the joined class channel, or to one peer; without a service and a joined channel they do
    // nothing. The outcome arrives later through the two send signals.
    void sendChannelMessage(const QString &text);
    void sendPeerMessage(const QString &peerId, const QString &text);

signals:
    void signal_onMessageChannelReceive(const QString &channelId, const QString &uid, const QString &msg);
    void signal_onMessagePeerReceive(const QString &peerId, const QString &message);
    void signal_onMessageSendError(const QString &msgId, int ecode);
    void signal_onMessageSendSuccess(const QString &msgId);
    // The RTM link went down (false) or came back (true); the class window's banner follows it.
    void signal_networkStatusChanged(bool isConnected);

private:
    AgoraIMRtmMgr() = default;
    QString m_logFilePath;
};
