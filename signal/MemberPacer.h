// Paces what the class does for one member's presence: each member's action runs at most once in an interval, a
// request inside it waits for its end, and the requests made meanwhile fold into that one run.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// GUI thread only. Times are the program clock's monotonic milliseconds, so tests can stop and advance them.
class MemberPacer : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(const QString &uid)>;

    // maxMembers bounds what is remembered: when that many members ran lately, a new one is refused until
    // their places age out (so many at once is a flood of invented ids, not a class).
    MemberPacer(qint64 intervalMs, int maxMembers, Action action, QObject *parent = nullptr);

    // Runs the action now when the member's last run is at least the interval ago (true). Otherwise false, in one of
    // two ways that isWaiting() tells apart: the member's one waiting run is kept for the interval's end, or, when
    // the table is full, the request is dropped and nothing runs for it.
    bool request(const QString &uid);
    // Inside the action: how many of the member's requests since its last run were folded into this one (0 for a
    // run that came at its first request). A caller logs a paced member once a run with this count, not once a
    // request.
    int foldedIntoRun() const { return m_foldedIntoRun; }
    // The member's waiting run, if any, is dropped.
    void cancel(const QString &uid);
    // Whether the member's action ran within the interval.
    bool isRecent(const QString &uid) const;
    bool isWaiting(const QString &uid) const { return m_waiting.contains(uid); }
    int waitingCount() const { return m_waiting.size(); }
    qint64 intervalMs() const { return m_intervalMs; }
    // Forgets every member, waiting runs included.
    void clear();

private:
    void run(const QString &uid, qint64 now);
    void runDue();
    void arm();
    bool hasRoomFor(const QString &uid, qint64 now);

    qint64 m_intervalMs;
    int m_maxMembers;
    Action m_action;
    QHash<QString, qint64> m_lastRun;
    // Requests since the member's last run that did not run at once; only of members in m_lastRun.
    QHash<QString, int> m_folded;
    int m_foldedIntoRun = 0;
    QStringList m_waiting; // in the order the members asked
    QTimer m_timer;
};
