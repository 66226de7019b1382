// Brings a member who entered or re-entered the class level with a board's shown page: a teacher's erase of
// that page, then its units in paint order, sent to the member alone and paced within what the members'
// boards take from this sender, so the member's board ends with exactly this board's units of the page.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

class BoardCanvas;

class BoardCatchUp : public QObject
{
    Q_OBJECT
public:
    // The catch-up leaves this much of the sender's reserve to the hand drawing going on meanwhile.
    static constexpr int kKeptForHand = 2500;
    // How often a paced catch-up looks again whether its next unit fits.
    static constexpr int kPaceMs = 100;
    // At most this many members are caught up at once; the oldest request gives way.
    static constexpr int kMaxMembers = 64;

    explicit BoardCatchUp(BoardCanvas &board);

    // Starts the member's catch-up of the shown page, or starts it over (the member may have lost its board
    // again since the last one).
    void start(const QString &uid);
    void stopAll();
    bool isRunning(const QString &uid) const;
    // Units still to send to the member.
    int pending(const QString &uid) const;

private:
    struct Run
    {
        QString uid;
        int page = -1;
        quint64 removals = 0;
        bool erased = false;
        int next = 0;
        int end = 0;
        // The points sent of the page, as the member's board counts them against this sender.
        qint64 points = 0;
        int sentUnits = 0;
    };

    void step();
    // The page's units as they stand now, from the erase on.
    void restart(Run &run) const;
    // Sends what the allowance admits of the run; true when it is done.
    bool advance(Run &run);

    BoardCanvas &m_board;
    QVector<Run> m_runs;
    QTimer m_pace;
};
