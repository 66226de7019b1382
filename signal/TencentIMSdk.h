// The IM signalling transport: every classroom message also travels as one-to-one IM texts, a channel
// send being a fan-out to every other member of the class roster. The SDK calls back on its own threads;
// those callbacks only convert data and emit, so Qt queues the signals to the receivers.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

class ClassRoster;

class TencentIMSdk : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(TencentIMSdk)
public:
    // Conversation type of a one-to-one message.
    static constexpr int kConversationC2C = 1;

    // Releases the SDK first, so that no callback reaches the object afterwards.
    ~TencentIMSdk() override;

    using SingletonMgrBase::init;
    // Initialises the SDK with the folder it keeps its configuration and logs in.
    void init(const QString &folder);
    QString folder() const { return m_folder; }

    // The roster is not owned; a send after it is gone sends nothing.
    void login(const QString &uid, const QString &userSig, ClassRoster *roster);
    void logout();
    bool isLoggedIn() const { return m_isLoggedIn.load(); }

    // Both send nothing while not logged in, which is said once a login attempt, not once a message.
    // One-to-one to the peer; work is passed empty by the protocol.
    void sendC2CMessage(
        const QString &text, const QString &peerId, int conversationType = kConversationC2C, const QString &work = {});
    // One-to-one to every member of the roster except the own user; extra is passed empty by the protocol.
    void sendChannelMessage(const QString &text, const QString &extra = {});

    // Emits every text element of a received batch, in order, and answers those texts; a text whose envelope names
    // another sender than the message's "message_sender" is dropped with a warning.
    QStringList parseMsg(const QString &json);

    static QString buildTextMsgJson(const QString &text, const QString &uid);
    // The "message_unique_id" of a completion's JSON as text: null when the JSON does not parse, empty
    // when the key is missing.
    static QString messageIdOf(const QString &json);

signals:
    void signal_tencentInitied();
    void signal_tencentLogin(const QString &uid);
    void signal_tencentLoginFail(int code);
    void signal_tencentLogout(bool isKicked);
    void signal_tencentGroupCreateSuccess();
    void signal_tencentGroupCreateFailed(int code);
    void signal_tencentJoined(const QString &uid);
    void signal_tencentJoinFail(int code);
    void signal_tencentLeaved(const QString &uid);
    void signal_tencentGroupDeleted(const QString &group_id);
    void signal_tencentMessage(const QString &targetUid, const QString &message);
    void signal_tencentReceiveMessage(const QString &message);
    void signal_tencentMessageSendSuccess(const QString &messageId);
    void signal_tencentMessageSendFail(const QString &messageId, int errCode);
    void signal_onKicked();

private:
    TencentIMSdk() = default;

    // SDK callbacks, on the SDK's threads; user data is the object.
    static void onLoginResult(int32_t code, const char *desc, const char *json, const void *userData);
    static void onLogoutResult(int32_t code, const char *desc, const char *json, const void *userData);
    static void onSendMsgResult(int32_t code, const char *desc, const char *json, const void *userData);
    static void onRecvNewMsg(const char *jsonMsgArray, const void *userData);
    static void onKickedOffline(const void *userData);

    QString uid() const;
    // False while not logged in (said once a login attempt).
    bool canSend();
    void sendText(const QString &text, const QString &peerId, int conversationType);

    std::atomic<bool> m_isLoggedIn {false};
    std::atomic<bool> m_toldNotLoggedIn {false};
    mutable QMutex m_uidMutex;
    QString m_uid;
    QPointer<ClassRoster> m_roster;
    QString m_folder;
};
