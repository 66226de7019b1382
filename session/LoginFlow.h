// One login of either role, used by both login windows: it sends the request, reads the answer into
// the current user, takes the brokers, keeps the student's web session, has the messaging client
// restarted for the user and reports the result; the windows only show it.
#pragma once

#include "net/BaseEntity.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class EntityNetworkReplyHolder;
class QHostInfo;
class QJsonObject;

class LoginFlow : public QObject
{
    Q_OBJECT
public:
    enum class Role
    {
        Student,
        Teacher,
    };
    enum class Kind
    {
        Password,
        SmsCode,
        SavedSession, // the student record on the session kept over an in-process restart
    };
    // The messaging client sits above this layer: the owner hands in how to restart it for a user id.
    using MessagingRestart = std::function<void(const QString &uid)>;

    LoginFlow(Role role, MessagingRestart restartMessaging, QObject *parent = nullptr);
    ~LoginFlow() override;

    // Each sends one login and drops the one running, whose answer then reports nothing. A request
    // that cannot be made fails at once with -333.
    void loginWithDigest(const QString &userName, const QString &digest);
    void loginBySmsCode(const QString &code);
    void loginWithSavedSession();
    // The user gave up: the running request, if any, ends in signal_aborted.
    void cancel();

    EntityNetworkReplyHolder *currentRequest() const;
    Kind kind() const { return m_kind; }

    // What a successful answer does to the session: the role's current user, the brokers,
    // "user_login_ok", the messaging restart and the student's web session. False, with nothing
    // changed, when the answer cannot be read.
    bool acceptAnswer(const QString &response);

signals:
    void signal_started();
    void signal_succeeded();
    void signal_failed(const BaseEntity &failure);
    void signal_aborted();

private:
    void track(EntityNetworkReplyHolder *request, Kind kind);
    void dropRunning();
    void onSuccess(const QString &response);
    void onFailure(const BaseEntity &failure);
    void onAbort();
    void onHostLookedUp(const QHostInfo &host);
    void readUser(const QJsonObject &answer);
    void takeBrokers(const QJsonObject &answer);
    void keepWebSession();

    Role m_role;
    MessagingRestart m_restartMessaging;
    QPointer<EntityNetworkReplyHolder> m_request;
    Kind m_kind = Kind::Password;
};
