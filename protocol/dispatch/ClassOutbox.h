// What one class sends, as this user: the class session makes it and hands it to the parts that send
// for the class (the boards, the chat, the class video's control), so none of them reaches the dispatcher.
#pragma once

#include "protocol/dispatch/SendAndReceiveMsg.h"

#include <QString>

#include <functional>

class ClassOutbox
{
public:
    struct Source
    {
        // Read at each send: a test may make the dispatcher anew while a class lives.
        std::function<SendAndReceiveMsg *()> dispatcher;
        // The open class's id; empty until a class is opened.
        std::function<QString()> classId;
        // The logged-in user, the sender of every message.
        std::function<QString()> sender;
    };

    explicit ClassOutbox(Source source)
        : m_source(std::move(source))
    { }

    QString classId() const { return m_source.classId(); }
    QString sender() const { return m_source.sender(); }
    // Whether a class is open: a part made before or outside a class sends nothing in its name.
    bool isOpen() const { return !classId().isEmpty(); }
    SendAndReceiveMsg *dispatcher() const { return m_source.dispatcher(); }

    // To the class, or to one member of it.
    template<typename T> void toClass(const T &payload, int type) const
    {
        dispatcher()->sendChannelMsg(payload, type, sender());
    }
    template<typename T> void toMember(const QString &uid, const T &payload, int type) const
    {
        dispatcher()->sendPeerMsg(payload, type, sender(), uid);
    }
    // To the service; the send token, -1 when MQTT refuses.
    template<typename T> int toServer(const T &payload, int type) const
    {
        return dispatcher()->sendServerMsg(payload, type, sender());
    }
    // To the class or one member, with the publish result coming back under the returned id
    // (SendAndReceiveMsg::signal_onMessageSendSuccess / signal_onMessageSendError).
    template<typename T> QString trackedToClass(const T &payload, int type) const
    {
        return dispatcher()->sendTrackedChannelMsg(payload, type, sender());
    }
    template<typename T> QString trackedToMember(const QString &uid, const T &payload, int type) const
    {
        return dispatcher()->sendTrackedPeerMsg(payload, type, sender(), uid);
    }
    bool resendTracked(const QString &msgId) const { return dispatcher()->resendTrackedMsg(msgId); }
    // The publish results of the tracked sends reach the receiver's two slots (connected once, however often this is
    // asked): a message the broker took, and one not sent or refused, with its code.
    template<typename Receiver>
    void listenToResults(Receiver *receiver, void (Receiver::*taken)(const QString &msgId),
        void (Receiver::*failed)(const QString &msgId, int code)) const
    {
        QObject::connect(
            dispatcher(), &SendAndReceiveMsg::signal_onMessageSendSuccess, receiver, taken, Qt::UniqueConnection);
        QObject::connect(
            dispatcher(), &SendAndReceiveMsg::signal_onMessageSendError, receiver, failed, Qt::UniqueConnection);
    }
    // Messages sent and not yet gone out (see SendAndReceiveMsg::waitingSends).
    int waitingSends() const { return dispatcher()->waitingSends(); }
    // Whether the class's topics are joined (see SendAndReceiveMsg::classJoined).
    bool classJoined() const { return dispatcher()->classJoined(); }
    // The receiver's slot runs each time the class's topics are joined, again after a reconnect too (connected once,
    // however often this is asked).
    template<typename Receiver> void listenToClassJoined(Receiver *receiver, void (Receiver::*joined)()) const
    {
        QObject::connect(
            dispatcher(), &SendAndReceiveMsg::signal_classTopicsJoined, receiver, joined, Qt::UniqueConnection);
    }

private:
    Source m_source;
};
