// The bounded queue of MQTT arrivals between the library's threads, which fill it, and the GUI thread, which
// takes them out one at a time in the order they came.
#pragma once

#include "protocol/ImMsg.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <deque>
#include <list>

// A flood can neither grow memory without bound nor push out what others sent. Every sender has a share of the
// inbox: when it is full, room is made by dropping the newest message of the sender holding the most, so a flooder
// drops its own messages only. The class's teacher and the service ids are never dropped for others. Once the class
// is known, senders outside it share one pool, so ids written on the wire cannot add shares. A message that changes
// the board or the roster is dropped after its sender's other messages, and a drop of one is reported, so the
// window can catch up as a newcomer does.
class MqttInbox
{
public:
    struct Arrival
    {
        QString topic;
        QString text;
        // Read on the library's thread, where it costs the window nothing.
        ImMsgParsing::ParsedMsg parsed;
    };

    // What was lost since the last call.
    struct Losses
    {
        // Dropped for want of room, and longer than a message may be.
        int dropped = 0;
        int oversized = 0;
        // A dropped message would have changed the board or the roster.
        bool stateLost = false;
    };

    MqttInbox(int maxMessages, qint64 maxChars);

    // The class whose senders the shares follow; until it is set, and after clearClass(), each sender id has its
    // own share. Thread-safe.
    void setClass(const QString &teacherUid, const QStringList &memberUids, const QStringList &serviceUids);
    void clearClass();
    // This client's own id: its own messages come back on the class topic and are not kept. Thread-safe.
    void setOwnId(const QString &uid);

    // Thread-safe. Both answer true when the caller has to post a turn (none is pending), also for a loss, which a
    // turn reports. push() parses the text and drops, with a warning, a message whose sender is not a plain user id
    // (SenderId): nothing after the inbox sees it.
    bool push(const QString &topic, const QString &text);
    bool countOversized();

    // GUI thread. A turn begins: the turn that was pending is running, so an arrival in the meantime posts
    // another. takeOne() hands out the oldest arrival; false when none waits.
    void beginTurn();
    bool takeOne(Arrival &arrival);
    // True when arrivals wait and no turn is pending: the caller posts one.
    bool needsTurn();
    // A posted turn was discarded unrun (its event loop ended): the next arrival posts a new one.
    void turnLost();
    Losses takeLosses();
    // Waiting arrivals; arrivals pushed so far, dropped ones included; shares holding arrivals now.
    int pending() const;
    qint64 arrived() const;
    int shareCount() const;

    // Types that change the board (strokes, pages, clears, material) or the roster (presence, kick-out,
    // function control, class mode).
    static bool changesState(int type);

private:
    struct Entry
    {
        Arrival arrival;
        QString share;
        bool state = false;
    };
    using Queue = std::list<Entry>;
    struct Share
    {
        // The share's entries, oldest first, apart by whether they change state.
        std::deque<Queue::iterator> ordinary;
        std::deque<Queue::iterator> state;
        qint64 chars = 0;
        bool protectedShare = false;
    };

    QString shareOfLocked(const QString &sender) const;
    bool fitsLocked(qint64 chars) const;
    // How much of the inbox a share holds: messages weighed as their part of the count limit, in characters.
    qint64 weightLocked(const Share &share) const;
    // The share to drop from to make room for an arrival to own; null when none may be.
    Share *victimLocked(const QString &own, bool ownProtected);
    void dropNewestLocked(Share &share);
    bool postTurnLocked();

    const int m_maxMessages;
    const qint64 m_maxChars;
    mutable QMutex m_mutex;
    Queue m_queue;
    int m_count = 0;
    qint64 m_arrived = 0;
    qint64 m_chars = 0;
    QHash<QString, Share> m_shares;
    bool m_hasClass = false;
    QString m_ownId;
    QString m_teacher;
    QSet<QString> m_members;
    QSet<QString> m_services;
    Losses m_losses;
    bool m_turnPosted = false;
};
