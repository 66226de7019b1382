// The MQTT signalling transport of a class: the connection and the login; the class's topics, presence, sends and
// arrivals are its class channel's (MqttClassChannel).
#pragma once

#include "core/Singleton.h"
#include "protocol/ImMsg.h"
#include "signal/MqttClassChannel.h"
#include "signal/MqttSendDriver.h"
#include "signal/MqttSessionCheck.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// Public operations run on the GUI thread only. The library calls back on its own threads;
// those callbacks only emit the first-stage signals (signalX), which reach the slots queued on
// the GUI thread, or put an arrival in the inbox; the slots keep the state and emit the second-stage signals (signal_x)
// that the rest of the program connects to. Reconnecting is the class window's business.
//
// One account has one connection to the broker (the client id is the user's): the newest wins. A connection
// another one of the account replaced is not reported as lost, which the class window would answer by
// connecting again and taking the broker back, but as signal_onKicked, on the broker's word only: an MQTT 5
// DISCONNECT of the live connection with "session taken over" or "administrative action". The broker says
// "administrative action" both when another sign-in's connection replaced this one and when the API server ended
// the session (a log-out, its idle end, the oldest of too many of the account): the class's link is then in doubt
// (signal_linkInDoubt) while the transport asks the API server with the session's cookie. One the server answers
// "please log in" (401) was ended there (signal_sessionEnded). One it answers with the class's information still
// stands, and the broker is asked once more with it: a broker that keeps it out holds another device's newer
// connection (signal_onKicked); one that lets it in held none, and the class goes on (signal_loginSuccess). Any
// other answer, or none, proves neither, and the connection counts as lost. A refused connect proves nothing of the
// kind (a broker that has not read its users yet, a lagging second broker, a failed password check): it is a
// failed login, the next broker of the list is tried, and after a round of refusals the next connects wait
// longer (backing off up to kMaxRefusalBackOffMs), until a broker lets the session in again.
class MqttImSdk : public QObject
{
    Q_OBJECT
    PELTO_SINGLETON(MqttImSdk)

public:
    ~MqttImSdk() override;

    // Creates the library client for this user; always after destroyClient().
    void init(const QString &uid);
    // Connects, or defers the connect until a running logout has finished.
    void login(const QString &classId, const QString &uid, const QString &password);
    void logout();
    // Releases the client and so ends its callbacks. Safe in any state, also at shut-down.
    void destroyClient();
    // The program's end: a member still in a class first tells it that it leaves (the clean
    // disconnect that follows keeps the broker from sending the will), waiting briefly for the
    // broker to take the message; then the client is released.
    void shutDown();
    bool isConnected();

    void joinChannel(const QString &classId, const QString &uid);
    void leaveChannel();
    // Leaves the class cleanly: the leave message and the topics' unsubscribes while in the class, then the logout,
    // which waits for what was sent before it (at most kLogoutSendWaitMs) while connected. While the transport finds
    // out why the broker ended the class's connection, or while a connect is on its way, a fresh client takes that
    // one's place instead. Whenever there is nothing to log out, signal_logoutSuccess still follows, as a logout's
    // outcome would.
    void leaveClass();
    bool isInChannel();
    // The same, without a log line: both class topics are joined.
    bool inClass() const { return m_class.state() == MqttClassChannel::State::Joined; }
    // Where the class stands on its topics; signal_classStateChanged tells each change.
    MqttClassChannel::State classState() const { return m_class.state(); }

    // The publish primitive: the send's token, or -1 when it was refused (no connection, or too much waiting). The
    // library is given kInFlightWindow publishes at a time; the rest wait in the order they were sent
    // (MqttSendQueue), and their results come under the token answered here.
    int sendMqttMsg(const QString &topic, const QString &text);
    int sendChannelMsg(const QString &text);
    int sendPeerMsg(const QString &dstUid, const QString &text);
    int sendServerMsg(const QString &text);
    int sendRtcChangeMsg(const QString &text);
    // The class-duration heartbeat.
    int sendTchClassDuration(int duration);

    QString channelTopic() const;
    QString p2pTopic() const;
    // The id of the current library client ("client_teacher_<uid>"); empty without one.
    QString clientId() const;

    // Thread-safe: called by the library's thread for each arrival. The arrivals wait in a bounded inbox that the
    // GUI thread empties one at a time in the order they came, a bounded number a turn, so a flood can neither grow
    // memory without bound nor starve the window. Each sender has its share (MqttInbox): what does not fit is
    // dropped from the sender holding the most, and counted.
    void queueArrival(const QString &topic, const QString &text);
    // Thread-safe: an arrival longer than a classroom message may be, dropped unread.
    void countOversizedArrival();
    static constexpr int kMaxInboxMessages = MqttClassChannel::kMaxInboxMessages;
    // Publishes handed to the client library at a time, waiting for the broker's answer.
    static constexpr int kInFlightWindow = 10;
    // Publishes that may wait for a place in that window, by count and by bytes.
    static constexpr int kMaxQueuedPublishes = 1024;
    static constexpr qint64 kMaxQueuedPublishBytes = 16 * 1024 * 1024;
    // How long a logout waits for the broker to take what was sent before it (milliseconds).
    static constexpr int kLogoutSendWaitMs = 2000;
    // Publishes sent and not yet handed to the library.
    int waitingPublishes() const { return m_sendDriver.waiting(); }
    static constexpr qint64 kMaxInboxChars = MqttClassChannel::kMaxInboxChars;
    // Arrivals handled in one turn of the event loop at most.
    static constexpr int kArrivalsPerTurn = MqttClassChannel::kArrivalsPerTurn;
    // The senders of the running class, by which the inbox shares its room: the teacher's and the service ids'
    // messages are never dropped for others, and senders outside the class share one part.
    void setClassSenders(const QString &teacherUid, const QStringList &memberUids, const QStringList &serviceUids)
    {
        m_class.setClassSenders(teacherUid, memberUids, serviceUids);
    }
    void clearClassSenders() { m_class.clearClassSenders(); }
    // The publishes' driver, for tests: its drained signal.
    MqttSendDriver &sendDriver() { return m_sendDriver; }
    // The inbox, for tests and benchmarks: what waits, and how many arrivals reached it so far.
    const MqttInbox &inbox() const { return m_class.inbox(); }
    // Tests shorten the quiet time before a catch-up.
    void setCatchUpQuietMs(int ms) { m_class.setCatchUpQuietMs(ms); }

    // After the brokers refused the connect, the earliest next connect: kRefusalBackOffMs after a refusal while the
    // brokers of the list are tried in turn, twice as long after each round of them refused, at most
    // kMaxRefusalBackOffMs. A login asked for sooner sends nothing and fails at once with kConnectHeldBack, so
    // that the class window's reconnect goes on at its own pace and still ends when the class does.
    static constexpr qint64 kRefusalBackOffMs = 2000;
    static constexpr qint64 kMaxRefusalBackOffMs = 30000;
    static constexpr int kConnectHeldBack = -100;
    // Whether a login failure is a broker's refusal of the connect (the reason of its CONNACK, 0x80 and up) or a
    // connect held back after such refusals, as against a broker that could not be reached at all.
    static bool isRefusedOrHeldBack(int errCode) { return errCode == kConnectHeldBack || errCode >= 0x80; }
    // Broker refusals of the connect in a row, since a broker last let this session in.
    int connectRefusals() const { return m_refusals; }
    // How long a login now would still be held back (0: it connects).
    qint64 connectHoldMs() const;

    // The envelope packer whose sequence the whole program shares; not owned. Until one is set,
    // the transport packs its presence messages with a packer of its own.
    void setMsgPacker(MsgPacker *packer) { m_class.setMsgPacker(packer); }

signals:
    // First stage: emitted on the library's threads, connected only to the slots below.
    void signalLoginSuccess();
    void signalLoginFailure(int errCode, const QString &errMsg);
    void signalLogoutSuccess();
    void signalLogoutFailure(int errCode, const QString &errMsg);
    void signalJoinChannelSuccess(const QString &topic);
    void signalJoinChannelFailure(const QString &topic, int errCode, const QString &errMsg);
    void signalLeaveChannelSuccess(const QString &topic);
    void signalLeaveChannelFailure(const QString &topic, int errCode, const QString &errMsg);
    void signalSendMsgSuccess(int token);
    void signalSendMsgFailure(int token, int errCode, const QString &errMsg);
    void signalMessageDelivered(int token);
    void signalConnectionLost(const QString &lostCause);
    void signalDisconnected(int reasonCode);

    // Second stage: emitted on the GUI thread.
    // The class's topics: asked for, joined, or the class left (MqttClassChannel::State).
    void signal_classStateChanged(MqttClassChannel::State state);
    void signal_loginSuccess(const QString &uid);
    void signal_loginFailure(int errCode, const QString &errMsg);
    void signal_logoutSuccess(const QString &uid);
    void signal_logoutFailure(int errCode, const QString &errMsg);
    void signal_connectionLost(const QString &lostCause);
    // The account connected on another device, which took this connection's place; nothing reconnects.
    void signal_onKicked();
    // The API server ended this login's session; the broker no longer lets it in, and nothing reconnects.
    void signal_sessionEnded();
    // The broker ended the connection with "administrative action": the class's link is down while the transport
    // finds out why, and one of signal_onKicked, signal_sessionEnded, signal_connectionLost or signal_loginSuccess
    // follows; nothing reconnects meanwhile.
    void signal_linkInDoubt();
    // The text with its parse, made once on the library's thread; connected directly, the receiver reads it in place.
    void signal_messageArrived(const QString &strMsg, const ImMsgParsing::ParsedMsg &parsed);
    void signal_sendMsgSuccess(int token);
    void signal_sendMsgFailure(int token, int errCode, const QString &errMsg);
    void signal_joinChannelSuccess(const QString &classId);
    void signal_joinChannelFailure(int errCode, const QString &errMsg);
    void signal_channelUserJoined(const QString &uid);
    void signal_channelUserLeaved(const QString &uid);
    // Another member announced itself on the class topic (111), as a newcomer does; answered at most once in a
    // while per member, before the member's signal_channelUserJoined. The class sends it what a newcomer gets.
    void signal_channelUserAnnounced(const QString &uid);
    // The inbox had to drop messages that change the board or the roster; this client has announced itself again
    // like a newcomer, so the others send it the state of the class.
    void signal_arrivalsLost();

public slots:
    void slot_loginSuccess();
    void slot_loginFailure(int errCode, const QString &errMsg);
    void slot_logoutSuccess();
    void slot_logoutFailure(int errCode, const QString &errMsg);
    void slot_joinChannelSuccess(const QString &topic);
    void slot_joinChannelFailure(const QString &topic, int errCode, const QString &errMsg);
    void slot_leaveChannelSuccess(const QString &topic);
    void slot_leaveChannelFailure(const QString &topic, int errCode, const QString &errMsg);
    void slot_sendMsgSuccess(int token);
    void slot_sendMsgFailure(int token, int errCode, const QString &errMsg);
    void slot_messageArrived(const QString &strMsg);
    void slot_messageDelivered(int token);
    void slot_connectionLost(const QString &lostCause);
    // The broker's own DISCONNECT, with its reason code.
    void slot_disconnected(int reasonCode);
    void slot_channelUserJoined(const QString &uid);
    void slot_channelUserLeaved(const QString &uid);

private:
    MqttImSdk();

    struct Client; // the library handle and the structures it reads

    void loginImpl();
    void releaseClient();
    // The class channel's way to the connection.
    MqttClassChannel::Link classLink();
    // The logout's disconnect, once what was sent before it has gone (or the wait for it is over).
    void disconnectNow();
    void connectFirstStage();
    // Subscribes or unsubscribes the class channel topic or the own peer topic; the library's result.
    int requestTopic(const QString &topic, bool channel, bool subscribe);
    QString thisText() const;
    // Another connection of the account took this one's place.
    void reportKicked(const QString &why);
    // After an "administrative action": whether the API server still knows the session decides what it was.
    void askWhyEnded();
    void onSessionChecked(MqttSessionCheck::Verdict verdict, const QString &detail);
    // The session stands: the broker is asked once more with it.
    void connectAgainToConfirm();
    // The outcome of that connect: a success is logged and goes on as any login's; a failure is handled here
    // (true), and a failure of any other connect is not (false).
    void confirmedLogin();
    bool confirmedRefusal(int errCode, const QString &errMsg);
    // A question about the connection's end, or the connect confirming its answer, stops being heard.
    void forgetWhyEnded();
    void reportSessionEnded();
    // The class was left with nothing to log out: signal_logoutSuccess, queued.
    void reportClassLeft(const QString &why);
    // A broker refused the connect: counted, and the next connect held back.
    void noteRefusal(int reasonCode);
    // How many brokers a login may go through in turn.
    static int brokerCount();

    std::unique_ptr<Client> m_client;
    bool m_isDoingLogout = false;
    bool m_isLoginInFuture = false;
    bool m_isDoingLogin = false;
    // Members, so that the connect options can point into them.
    QByteArray m_serverUri;
    QByteArray m_userName;
    QByteArray m_password;
    // Refused connects since a broker last let this session in; none is tried before m_connectNotBeforeMs
    // (the program clock's monotonic time).
    int m_refusals = 0;
    qint64 m_connectNotBeforeMs = 0;

    MqttSendDriver m_sendDriver {kInFlightWindow, kMaxQueuedPublishes, kMaxQueuedPublishBytes};
    MqttSessionCheck m_sessionCheck;
    // The connect that asks the broker whether another device's connection keeps the standing session out.
    bool m_confirmingTakeover = false;
    // A logout waiting for the publishes sent before it, at most kLogoutSendWaitMs.
    bool m_logoutWhenSent = false;
    QTimer m_logoutWait;
    // The class, its members and what arrives for it; after the send driver, which it sends through.
    MqttClassChannel m_class;
};
