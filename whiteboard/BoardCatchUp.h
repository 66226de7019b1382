// Brings a member who entered or re-entered the class level with a board: every page the board knows the
// state of, the shown one first, sent to the member alone and paced within what the members' boards take from
// this sender and what the line carries. A page the board knows nothing of (it never held units there, nor saw
// it erased) is left as the member has it.
//
// The run opens with a greeting that names the pages this board knows (a 303 of page 0, which erases nothing
// anywhere). A member whose board merges answers it: then each page goes as its manifest (what this board holds
// there and what the class removed there, BoardManifest), the member answers what it lacks, and only those units
// follow; a member that holds the board gets a few hundred bytes a page. A member that does not answer in
// kAnswerMs is an older board: each page goes as an erase (carrying the manifest, which such a board does not
// read) and then all its units in paint order.
//
// The units of a page are those it holds when that page's turn comes; what is drawn or taken away meanwhile
// reaches the member live, as it reaches everyone, so nothing starts over. Each unit goes in its author's name,
// which the members' boards take from the class's teacher.
#pragma once

#include "whiteboard/BoardManifest.h"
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
    // How long a run waits for the member's answer to its greeting, or to a page's manifest, before it sends as to
    // an older board (or, for a page, every unit).
    static constexpr int kAnswerMs = 4000;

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
    // caught up on that page as an older board, that does not hold the stroke yet, takes back another one, which is
    // sent again.
    void strokeRemoving(const QString &author, int page, const QVector<quint64> &stroke);

    // The member answered the greeting: its board merges.
    void greeted(const QString &uid);
    // The member answered the manifest of the page it is being caught up on: the units of those ids it lacks go,
    // and the units without an id.
    void answered(const QString &uid, int page, const AuthorRanges &lacks);
    // The own units of the page (their serials on the board) go to the class again, paced as a catch-up is.
    void resend(int page, const QVector<quint64> &serials);

private:
    enum class Mode
    {
        // The greeting is sent (or about to be) and its answer awaited.
        Greeting,
        // The member's board merges: manifests, and the units it lacks.
        Merge,
        // An older board: erases and every unit.
        Plain,
        // Own units to the class.
        Resend,
    };
    struct Run
    {
        QString uid;
        Mode mode = Mode::Greeting;
        bool greetingSent = false;
        // While the run waits for an answer: until when (the monotonic clock's ms); 0 when it waits for none.
        qint64 answerDue = 0;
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
    // Tells the member the run's next page (as an erase to an older board) and takes the page's units as they stand
    // now; a merging member's are taken once it answers.
    void beginPage(Run &run, const ClassOutbox &outbox) const;
    // The greeting and the answers: whether the run waits (for an answer, or to give up as done).
    bool awaitAnswer(Run &run, const ClassOutbox &outbox, bool *done);
    void sendGreeting(Run &run, const ClassOutbox &outbox) const;
    Run *runOf(const QString &uid);
    // Sends what the allowance admits of the run; true when it is done.
    bool advance(Run &run);

    Board m_board;
    QVector<Run> m_runs;
    QTimer m_pace;
    // A step as soon as the event loop runs: an answer came.
    QTimer m_soon;
};
