// Moves a running class to the other media engine on the server's order, answers the order, and
// refreshes the engine's channel key; a part of the class session.
#pragma once

#include "protocol/ImMsgInfo.h"
#include "protocol/ProtocolSdkSwitchCmd.h"
#include "protocol/ProtocolSdkSwitchReply.h"

#include <QObject>
#include <QPointer>
#include <QString>

class BaseEntity;
class ClassSession;
class EntityNetworkReplyHolder;

class ClassEngineSwitch : public QObject
{
    Q_OBJECT
public:
    explicit ClassEngineSwitch(ClassSession &session);
    ~ClassEngineSwitch() override;

    void receiveCommand(const ImMsgInfo &info, const ProtocolSdkSwitchCmd &cmd);
    void receiveReply(const ImMsgInfo &info, const ProtocolSdkSwitchReply &reply);
    bool switchImLogin(int sdkType);
    void sendSdkSwitchReply(bool ok);
    // The own join of the media channel: a reply still owed goes out now.
    void selfJoined();
    // The engine asks for a new channel key.
    void requestChannelKey();
    void requestSdkSig(const QString &classId);

    bool rejoinOnSigUpdate() const { return m_rejoinOnSigUpdate; }

public slots:
    void slot_onStart_updateSdkSig();
    void slot_onFinish_updateSdkSig();
    void slot_onSuccess_updateSdkSig(const QString &response);
    void slot_onFailure_updateSdkSig(const BaseEntity &baseEntity);

private:
    void clearOwnVideoBlock();

    ClassSession &m_session;
    bool m_replyPending = false;
    QString m_switchUuid;
    bool m_rejoinOnSigUpdate = false;
    QPointer<EntityNetworkReplyHolder> m_sdkSigReply;
    // The engine group waits for the old engine's leave inside switchSDK and lets events run meanwhile:
    // a command taken then only changes the kind that the running switch finishes with.
    bool m_switchRunning = false;
    int m_latestKind = -1;
};
