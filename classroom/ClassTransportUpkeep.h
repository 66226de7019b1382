// Keeps a running class's signalling transports alive: channel joins after logins, the MQTT reconnect,
// the RTM relogin, the MQTT re-entry handshake and the log and event lines of each step.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

class ClassSession;

// Owned by the class session; runs on the GUI thread with it.
class ClassTransportUpkeep : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetryDelayMs = 2000;
    // How long the notice that no broker may be used stays.
    static constexpr int kRefusedNoticeSeconds = 10;

    explicit ClassTransportUpkeep(ClassSession &session);
    ~ClassTransportUpkeep() override;

    // Tests shorten the waits; the log lines name the delay in force.
    void setRetryDelayMs(int ms);
    const QTimer &mqttReconnectTimer() const { return m_mqttReconnect; }
    const QTimer &rtmReloginTimer() const { return m_rtmRelogin; }
    bool isReEnterPending() const { return m_reEnterPending; }
    // False from a lost, refused or held-back MQTT connection (the transport every class runs on), or a topic of the
    // class not joined, until the class topic and the own peer topic are both joined again.
    bool isClassLinkUp() const { return !m_classLinkDown; }

    // At most one reconnect and one relogin wait at a time, however many failures arrive meanwhile.
    void scheduleMqttReconnect();
    void scheduleRelogin();
    // At leave: a retry still waiting would log the user back in to a class they left.
    void stopRetries();

    // The class's transports at class start: RTM for the Agora kind, Tencent IM, then MQTT.
    void loginAll(int sdkType, const QString &rtmToken, const QString &tencentUserSig);
    // The class leave: every transport logged out, no retry left waiting.
    void logoutAll();
    // Each login replaces the connections of the last, so no slot runs twice for one signal.
    void rtmLogin(bool enable, const QString &rtmToken);
    void tencentImLogin(bool login, const QString &userSig);
    void connectMqtt();

    void mqttLoginSuccess(const QString &uid);
    void mqttLogoutSuccess();
    // A lost connection or a failed login is retried, except while the class logs out to re-enter:
    // a reconnect then would log back in to the class being left and the re-entry would never come.
    void mqttConnectionLost(const QString &cause);
    void mqttLoginFailure(int errCode, const QString &errMsg);
    // A topic of the class joined (again): the class link is up once both are.
    void mqttChannelJoined();
    // A topic of the class refused or not asked for: handled like a lost connection.
    void mqttJoinFailure(int errCode, const QString &errMsg);
    // The broker ended the connection in a way the transport looks into before it says whether it is lost.
    void mqttLinkInDoubt();
    // Logs MQTT out; once it is out the session asks for the class to be made again (reEnterRequested).
    void reEnterClass();
    void rtmLoginSuccess(quint32 uid);
    void imLoginSuccess();

    // The event body "room" written for a transport step.
    static void writeRoomEvent(int id, const char *name, const QString &room);
    static void writeRoomEvent(int id, const char *name, const QString &room, int errorCode);

signals:
    // The class's own link went down or came back; a leave or re-entry counts as back (nothing is lost then).
    void classLinkChanged(bool up);
    // Both of the class's topics are joined: what is sent for the class reaches it from now on.
    void classTopicsJoined();

public slots:
    void slot_onMqttReconnectTimer();
    // Agora RTM.
    void slot_onRtmLoginFailure(int errorCode);
    void slot_onRtmLogout();
    void slot_ontRtmDisconnected(int ecode);
    void slot_ontRtmChannelJoined(const QString &channelId);
    void slot_ontRtmChannelJoinFailed(const QString &channelId, int ecode);
    void slot_ontRtmChannelLeaved(const QString &channelId, int ecode);
    void slot_ontRtmChannelUserJoined(const QString &uid);
    void slot_ontRtmChannelUserLeaved(const QString &uid);
    void slot_onImReLoginTimer();
    // Tencent IM.
    void slot_onTencentLogin(const QString &uid);
    void slot_onTencentLoginFail(int code);
    void slot_onTencentLogout(bool isKicked);
    void slot_onTencentChannelJoined(const QString &uid);
    void slot_onTencentChannelJoinFail(int code);
    void slot_onTencentChannelLeaved(const QString &uid);
    void slot_onTencentGroupCreateSuccess();
    void slot_onTencentGroupCreateFailed(int code);
    void slot_onTencentGroupDelete(const QString &channelId);
    // The older signalling transport: nothing here connects them; a caller that does gets their work.
    void slot_onImLoginFailed(int ecode);
    void slot_onDisconnected(int ecode);
    void slot_onChannelJoinFailed(const QString &channelId, int ecode);
    void slot_onChannelLeaved(const QString &channelId, int ecode);
    void slot_onError(const QString &errId, const QString &errMsg);

private:
    static void disconnectAll(QVector<QMetaObject::Connection> &connections);
    // The class logged out (or lost the connection) to re-enter: the re-entry goes on, once.
    void finishReEnter();
    void setClassLinkDown(bool down);

    ClassSession &m_session;
    QTimer m_mqttReconnect;
    QTimer m_rtmRelogin;
    int m_retryDelayMs = kRetryDelayMs;
    bool m_reEnterPending = false;
    bool m_classLinkDown = false;
    bool m_brokersRefusedShown = false;
    QVector<QMetaObject::Connection> m_rtmConnections;
    QVector<QMetaObject::Connection> m_tencentConnections;
};
