// Who is in the class and in what state: one row per member, kept by the class session and drawn by the tiles.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class ClassSession;
class ClassReceivedMessages;
struct FunctionControl;

// A member's state as the class knows it; a value, compared whole.
struct ClassMember
{
    bool joined = false; // in the class's media channel
    bool cameraOn = true;
    bool microphoneOn = true;
    bool penAllowed = true;
    bool clicksAllowed = false; // operating the H5 courseware by clicking
    int praiseCount = 0;

    bool operator==(const ClassMember &other) const
    {
        return joined == other.joined && cameraOn == other.cameraOn && microphoneOn == other.microphoneOn
            && penAllowed == other.penAllowed && clicksAllowed == other.clicksAllowed
            && praiseCount == other.praiseCount;
    }
    bool operator!=(const ClassMember &other) const { return !(*this == other); }
};

// Owned by the session, which alone changes it: from what it relays (joins, leaves, presence, cameras, the
// teacher's function control, praise) and from its own commands. The first sight of a member starts from the
// roster's record of it (in the channel, praise count, switched-off functions); from then on the roster's
// in-channel flag follows the row.
class ClassMembers : public QObject
{
    Q_OBJECT
public:
    explicit ClassMembers(const ClassSession &session);

    ClassMember member(const QString &uid) const;
    // The member's presence said it left and the window has not shown it in the channel since: it is shown as gone
    // (its presence may have come back meanwhile, waiting for its catch-up), and an engine join alone does not show
    // it again. The one record of who left; the window asks it.
    bool isGoneByPresence(const QString &uid) const { return m_goneByPresence.contains(uid); }

signals:
    // Once per real change of a member's row; before it, once per change of its being in the channel.
    void memberChanged(const QString &uid);
    void joinedChanged(const QString &uid, bool joined);
    // The member's presence said it left while it was not shown as gone yet: the window shows it leaving, once
    // however often its presence says so until it is shown again.
    void goneByPresence(const QString &uid);

private:
    friend class ClassSession;
    friend class ClassReceivedMessages;

    void setJoined(const QString &uid, bool joined);
    // Presence said the member left: it is gone, and a late engine join does not bring it back until its
    // presence does (or the window shows it again, shownInChannel). It stays shown as gone until the window shows
    // it again (isGoneByPresence).
    void leftByPresence(const QString &uid);
    void backByPresence(const QString &uid);
    // The window shows the member in the channel without an engine join just now (its presence's catch-up,
    // a teacher's column attached again): joined, and an engine join counts again from here on.
    void shownInChannel(const QString &uid);
    void engineJoined(const QString &uid);
    void setCameraOn(const QString &uid, bool on);
    void setMicrophoneOn(const QString &uid, bool on);
    void setPenAllowed(const QString &uid, bool allowed);
    void setClicksAllowed(const QString &uid, bool allowed);
    // The teacher's 402: every function bit in it, one signal for all.
    void applyFunctionControl(const FunctionControl &control);
    void setPraiseCount(const QString &uid, int count);
    // One more praise: the roster keeps the count (the awards and the container read it there), the row
    // follows it; nothing for a uid outside the roster.
    void countPraise(const QString &uid);

    // A member's row is kept from its first sight on: the session keeps it before it changes the roster's
    // record, so that the change shows against the row as it was.
    void keep(const QString &uid);
    // The row as the roster's record makes it, without keeping it.
    ClassMember seeded(const QString &uid) const;
    // Keeps `row` for `uid` and tells of it when it differs from before.
    void store(const QString &uid, const ClassMember &row);
    // One field of the member's row changed, stored as above.
    template<typename T> void set(const QString &uid, T ClassMember::*field, T value)
    {
        ClassMember row = member(uid);
        row.*field = value;
        store(uid, row);
    }

    const ClassSession &m_session;
    QHash<QString, ClassMember> m_rows;
    // Members shown as gone by their presence, until the window shows them again; true while the presence has not
    // come back yet (an engine join does not count for the row then).
    QHash<QString, bool> m_goneByPresence;
};
