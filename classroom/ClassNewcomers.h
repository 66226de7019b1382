// What a member new in the class, or back in it, gets, decided in one place: when (her presence's announcement or
// answer, her media joining the channel, her return after this side's outage, paced a member at a time), whether
// it waits for the class's topics, and, in the teacher's class, the class's state and the shown board's catch-up,
// sent again when it was missed. The windows only show what follows from it (a member shown again) and say what
// their views hold (Window). Made by the session; GUI thread only.
#pragma once

#include "signal/MemberPacer.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class ClassSession;

class ClassNewcomers : public QObject
{
    Q_OBJECT
public:
    // What a member new in the media channel or back in the class (its presence) is done for: shown again and told
    // what a newcomer is told, to it alone, at most once in this time however often it comes and goes.
    static constexpr qint64 kPresenceCatchUpMs = 2000;
    // A member's catch-up missed this many times in a row with the class's topics joined goes again only once the
    // member is heard again.
    static constexpr int kMaxMissedCatchUps = 3;

    // What the class window tells: whether it shows the class (a mode is up and the program is in this class), who
    // is a member, and how a member is shown again.
    struct Window
    {
        // A mode of the window is up; the program is in this class.
        std::function<bool()> hasMode = [] { return false; };
        std::function<bool()> inClass = [] { return false; };
        std::function<bool(const QString &uid)> isMember = [](const QString &) { return false; };
        std::function<void(const QString &uid)> showAgain = [](const QString &) {};
    };
    // What the teacher's window tells: the class's state, to a newcomer alone (the mode, the page, the sharing, her
    // switched-off functions), and whether the view of the material, courseware or PDF, shows what its board would
    // send (not while a page is still to come back to).
    struct Teaching
    {
        std::function<void(const QString &uid)> tellState;
        std::function<bool(bool courseware)> boardShown;
    };

    explicit ClassNewcomers(ClassSession &session);

    void setWindow(Window window) { m_window = std::move(window); }
    // The teacher's class: a member's answer to this side's own announcement catches her up too, and she is told
    // the class's state and the shown board.
    void setTeaching(Teaching teaching) { m_teaching = std::move(teaching); }
    bool teaches() const { return m_teaching.tellState && m_teaching.boardShown; }

    // The member announced herself (her presence): caught up, her count of missed catch-ups started afresh.
    void memberAnnounced(const QString &uid);
    // The member's media joined the channel: caught up.
    void memberInChannel(const QString &uid);
    // The class window closes: nothing more is sent.
    void clear() { m_pacer.clear(); }
    MemberPacer &pacer() { return m_pacer; }

private:
    // The member's presence says it is here: shown again if its presence had said it left, and told the class's
    // state (this client's 103; the teacher's mode, page, sharing and the member's switched-off functions, then the
    // shown board) alone.
    void catchUp(const QString &uid);
    // The shown board's catch-up of the member; true when it runs (its end: boardCaughtUp or boardMissed).
    bool catchUpBoard(const QString &uid);
    // The board's catch-up of the member: taken whole by the broker, or missed (it goes again).
    void boardCaughtUp(const QString &uid);
    void boardMissed(const QString &uid);
    void presenceLeft(const QString &uid);
    void presenceJoined(const QString &uid);
    void presenceBackAfterOutage(const QString &uid);
    void classTopicsJoined();

    ClassSession &m_session;
    Window m_window;
    Teaching m_teaching;
    MemberPacer m_pacer;
    // Class members caught up (the broker took all of it), those whose board catch-up is under way, and those whose
    // catch-up waits for the class's topics to be joined (each at most the class's roster).
    QSet<QString> m_caughtUp;
    QSet<QString> m_catchingUp;
    QSet<QString> m_afterJoin;
    // Catch-ups of a member missed in a row while the class's topics stayed joined: past a few, the member waits
    // until it is heard again (a message the broker refuses every time would go for ever).
    QHash<QString, int> m_missed;
};
