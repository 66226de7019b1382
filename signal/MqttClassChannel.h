// The class's side of the MQTT transport: its topics and where the class stands on them, the members' presence, the
// sends in the class's name and the arrivals. The connection and the login are MqttImSdk's.
#pragma once

#include "core/LogSummary.h"
#include "protocol/ImMsg.h"
#include "signal/MemberPacer.h"
#include "signal/MqttArrivalTurns.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MsgPacker;

// Lives on the GUI thread; only queueArrival() and countOversizedArrival() may be called from another thread.
// What it asks of the connection goes through its Link. Every outcome of a request (a topic joined or refused) comes
// in through the calls below, after the request returned.
class MqttClassChannel : public QObject
{
    Q_OBJECT

public:
    // Where the class stands on its topics.
    enum class State
    {
        // No class asked for since the client was made; what arrives is handled.
        Outside,
        // The class's topics are asked for, and not both of them joined yet.
        Joining,
        // Both topics are joined: what is sent for the class reaches it, and this client hears it.
        Joined,
        // The class was left: what still arrives belongs to it and is not handled, until the next join.
        Left,
    };
    Q_ENUM(State)

    // What the class asks of the connection.
    struct Link
    {
        // Subscribes or unsubscribes the class topic (channel) or the own peer topic; the library's answer.
        std::function<int(const QString &topic, bool channel, bool subscribe)> requestTopic;
        // Publishes; the send's token, or -1 when it was refused.
        std::function<int(const QString &topic, const QString &text)> publish;
    };

    static constexpr int kMaxInboxMessages = 2000;
    static constexpr qint64 kMaxInboxChars = 4 * 1024 * 1024;
    // Arrivals handled in one turn of the event loop at most.
    static constexpr int kArrivalsPerTurn = 100;
    // A member's presence is answered at most once in this time, and at most this many members are remembered.
    static constexpr qint64 kPresenceIntervalMs = 2000;
    static constexpr int kMaxPresenceMembers = 256;

    explicit MqttClassChannel(Link link, QObject *parent = nullptr);
    ~MqttClassChannel() override;

    State state() const { return m_state; }
    // The class and the user of the class, as the login or the join named them.
    void setClass(const QString &classId, const QString &uid);
    const QString &classId() const { return m_classId; }
    const QString &uid() const { return m_uid; }
    QString channelTopic() const;
    QString p2pTopic() const;
    // Whether the class topic itself is joined (the class is not left), whatever the own peer topic's state.
    bool channelTopicJoined() const { return m_channelJoined && m_state != State::Left; }

    // The connection was made anew: no topic is joined on it. A class left stays left.
    void connectionReset();

    void join(const QString &classId, const QString &uid);
    void topicJoined(const QString &topic);
    void topicJoinFailed(const QString &topic, int errCode, const QString &errMsg);
    // The leave message, then the topics' unsubscribes.
    void leave();
    void topicLeft(const QString &topic);
    void topicLeaveFailed(const QString &topic, int errCode, const QString &errMsg);

    int sendToClass(const QString &text);
    int sendToMember(const QString &dstUid, const QString &text);
    int sendToServer(const QString &text);
    int sendRtcChange(const QString &text);
    int sendClassDuration(int duration);
    // The leave message as it is sent, also as the connection's will.
    QString packLeave();

    // Thread-safe: see MqttImSdk::queueArrival().
    void queueArrival(const QString &topic, const QString &text);
    void countOversizedArrival();
    // A text handed on directly, as from the inbox.
    void textArrived(const QString &text);
    void memberJoined(const QString &uid);
    void memberLeft(const QString &uid);

    void setClassSenders(const QString &teacherUid, const QStringList &memberUids, const QStringList &serviceUids);
    void clearClassSenders();
    const MqttInbox &inbox() const { return m_arrivals.inbox(); }
    void setCatchUpQuietMs(int ms) { m_arrivals.setCatchUpQuietMs(ms); }

    // The packer whose sequence the whole program shares; not owned. Until one is set, the class packs its presence
    // messages with a packer of its own.
    void setMsgPacker(MsgPacker *packer) { m_packer = packer; }

signals:
    void signal_stateChanged(MqttClassChannel::State state);
    // MqttImSdk hands these on as its signals of the same meaning: signal_joinChannelSuccess,
    // signal_joinChannelFailure, signal_messageArrived, signal_channelUserJoined, signal_channelUserLeaved,
    // signal_channelUserAnnounced and signal_arrivalsLost.
    void signal_topicJoined(const QString &classId);
    void signal_joinFailed(int errCode, const QString &errMsg);
    void signal_messageArrived(const QString &text, const ImMsgParsing::ParsedMsg &parsed);
    void signal_memberJoined(const QString &uid);
    void signal_memberLeft(const QString &uid);
    void signal_memberAnnounced(const QString &uid);
    void signal_arrivalsLost();

private:
    void setState(State state);
    // The state the joined topics make, for a class not left.
    State joinedState() const;
    void setTopicJoined(const QString &topic, bool value);
    QString packJoin(int type);
    MsgPacker *packer();
    void handleArrival(const MqttInbox::Arrival &arrival);
    void handleText(const QString &text, const ImMsgParsing::ParsedMsg &parsed);
    // A member's 111: answered now, or once at the end of the interval when it left since its last answer.
    void onAnnounced(const QString &uid);
    void onLeft(const QString &uid);
    // The 113 to the member, and its presence reported.
    void answerPresence(const QString &uid);
    void catchUpAfterLoss();

    Link m_link;
    QString m_classId;
    QString m_uid;
    State m_state = State::Outside;
    bool m_channelJoined = false;
    bool m_p2pJoined = false;
    // The inbox the library's threads fill and the GUI thread empties.
    MqttArrivalTurns m_arrivals;
    LogSummary m_arrivalLog {QStringLiteral("MQTT arrivals")};
    MemberPacer m_presenceReplies;
    std::unique_ptr<MsgPacker> m_ownPacker;
    MsgPacker *m_packer = nullptr; // not owned
};
