// Brings a member who entered or re-entered the class level with a board: every page the board knows the
// state of, the shown one first, each as an erase of the page and then its units in paint order, sent to the
// member alone and paced within what the members' boards take from this sender and what the line carries. A
// page the board knows nothing of (it never held units there, nor saw it erased) is left as the member has it.
//
// The units of a page are those it holds when that page's turn comes; what is drawn or taken away meanwhile
// reaches the member live, as it reaches everyone, so nothing starts over. Each unit goes in its author's name,
// which the members' boards take from the class's teacher.
#pragma once

#include "whiteboard/BoardMessages.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

class BoardUnits;
class ClassOutbox;
class StrokeAllowance;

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
    // The next unit waits while more than this many messages sent before it have not gone out yet: on a slow line
    // the catch-up goes as fast as the line, and the program's send queue keeps its room for the class.
    static constexpr int kMaxWaitingSends = 256;

    // What a catch-up reads of its board and sends through; the board outlives it.
    struct Board
    {
        const BoardUnits *units = nullptr;
        // The sender's allowance on the members' boards, which the catch-up's units are taken from.
        StrokeAllowance *allowance = nullptr;
        // The sender's own id, as the allowance knows it.
        std::function<QString()> ownUid;
        // The 0-based page shown now.
        std::function<int()> shownPage;
        // Where a 0-based page's units go on the wire and the image they are computed against.
        std::function<BoardMessages::Page(int page)> page;
        // Whether every member in the channel reads a stroke as one 305 (else it goes as 300 segments).
        std::function<bool()> wholeUnits;
        // The class's outbox while the board sends to a class; null otherwise, and a running catch-up stops.
        std::function<const ClassOutbox *()> outbox;
    };

    explicit BoardCatchUp(Board board, QObject *parent = nullptr);

    // Starts the member's catch-up, or starts it over (the member may have lost its board again since the
    // last one).
    void start(const QString &uid);
    void stopAll();
    bool isRunning(const QString &uid) const;
    bool isIdle() const { return m_runs.isEmpty(); }
    // Units still to send to the member, on the page being sent and on those after it.
    int pending(const QString &uid) const;

    // Before the board takes back a member's last stroke of a page (the serials of its units): a member being
    // caught up on that page that does not hold the stroke yet takes back another one, which is sent again.
    void strokeRemoving(const QString &author, int page, const QVector<quint64> &stroke);

private:
    struct Run
    {
        QString uid;
        // The pages still to begin, in sending order.
        QList<int> pages;
        // The page being sent; -1 between pages.
        int page = -1;
        // The serials of its units: those before next went, the rest are still to send.
        QVector<quint64> queue;
        int next = 0;
        // The serials sent of the page, in the order the member got them.
        QVector<quint64> sent;
        int pageUnits = 0;
        qint64 pagePoints = 0;
        int pagesDone = 0;
        int unitsSent = 0;
    };

    void step();
    // Erases the run's next page on the member's board and takes the page's units as they stand now.
    void beginPage(Run &run, const ClassOutbox &outbox) const;
    // Sends what the allowance admits of the run; true when it is done.
    bool advance(Run &run);

    Board m_board;
    QVector<Run> m_runs;
    QTimer m_pace;
};
