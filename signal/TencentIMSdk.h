// The IM signalling transport; the vendor service is not on this platform, so it stays idle: it never logs in,
// its sends only say so, and its signals never fire until a real service stands behind it.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class TencentIMSdk : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(TencentIMSdk)
public:
    // Conversation type of a one-to-one message.
    static constexpr int kConversationC2C = 1;

    using SingletonMgrBase::init;
    // Sets the transport up with the folder its service keeps its files in.
    void init(const QString &folder);
    QString folder() const { return m_folder; }

    // One-to-one to every member of the class except the own user; extra is passed empty by the protocol.
    void sendChannelMessage(const QString &text, const QString &extra);
    // One-to-one to the peer.
    void sendC2CMessage(const QString &text, const QString &peerId, int conversationType, const QString &work);

signals:
    void signal_onKicked();
    void signal_tencentReceiveMessage(const QString &message);
    void signal_tencentMessageSendSuccess(const QString &messageId);
    void signal_tencentMessageSendFail(const QString &messageId, int errCode);

private:
    TencentIMSdk() = default;
    QString m_folder;
};
