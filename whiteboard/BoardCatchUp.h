// Brings a member who entered or re-entered the class level with a board: every page the board knows the
// state of, the shown one first, sent to the member alone as fast as the broker lets this sender publish and the
// program's send queue carries them; several members caught up at once share that pace a unit each in turn. A page
// the board knows nothing of (it never held units there, nor saw it erased) is left as the member has it.
//
// The run opens with a greeting that names the pages this board knows (a 303 of page 0, which erases nothing
// anywhere). A member whose board merges answers it: then each page goes as its manifest (what this board holds
// there and what the class removed there, BoardManifest), the member answers what it lacks, and only those units
// follow; a member that holds the board gets a few hundred bytes a page. A manifest too long for one message goes
// in parts, one after the other, each answered and followed by the units lacked of it. A member that does not
// answer in kAnswerMs is an older board: each page goes as an erase (carrying the manifest, every part of it, which
// such a board does not read and a merging board merges with) and then all its units in paint order. No message
// of a catch-up erases a page on a board that merges.
//
// The units of a page are those it holds when that page's turn comes; what is drawn or taken away meanwhile
// reaches the member live, as it reaches everyone, so nothing starts over, and a unit that leaves the board is no
// longer sent to anyone. A removal may still reach a merging member before a unit it names that was already on its
// way: her board remembers the removal and never files that unit. Each unit goes in its author's name,
// which the members' boards take from the class's teacher.
//
// Every message of a catch-up, the greeting and the manifests among them, goes within the bytes the program's
// catch-ups may send (one allowance for the program's boards); the own units a member's board sends the class again
// go within what the members' boards take from her a second besides. A member who left is sent nothing more.
//
// A member is caught up once the broker has taken every message of her catch-up. One of them not taken (the link
// lost, the broker refusing it, the send queue full) ends her catch-up as missed: whoever asked for it asks again
// once the class can be reached.
#pragma once

#include "protocol/MemberSendAllowance.h"
#include "whiteboard/BoardManifest.h"
#include "whiteboard/BoardMessages.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

class BoardUnits;
class ClassOutbox;

class BoardCatchUp : public QObject
{
    Q_OBJECT
public:
    // What the program's catch-ups send a second, and at once after a quiet spell, whichever board sends them: the
    // broker's allowance for this member less a share kept for everything else she sends meanwhile (her hand drawing
    // within the board's allowance, the class's commands and answers). Beyond the broker's allowance her messages
    // are refused.
    static constexpr qint64 kBytesPerSecond = MemberSendAllowance::kBytesPerSecond * 7 / 8;
    static constexpr qint64 kBurstBytes = MemberSendAllowance::kBurstBytes * 3 / 4;
    // How often a catch-up held by the line or the allowance, or waiting for an answer, looks again whether its next
    // unit may go. One held because the class's topics are not joined waits for the class's word that they are.
    static constexpr int kPaceMs = 50;
    // At most this many members are caught up at once; the oldest request gives way.
    static constexpr int kMaxMembers = 64;
    // The next unit waits while more than this many messages sent before it have not gone out yet: on a slow line
    // the catch-up goes as fast as the line, and the program's send queue keeps its room for the class.
    static constexpr int kMaxWaitingSends = 256;
    // A member's catch-up sends its next message only while fewer than this many of hers wait for the broker's
    // answer. What the broker answered reaches her before anything published after it, a classmate's undo or erase
    // among them; what is still on its way may come after such a removal and outlive it on her board. So a few at a
    // time, far more than the pace needs on any line.
    static constexpr int kMaxUnanswered = 32;
    // How long a run waits for the member's answer to its greeting, or to a page's manifest, before it sends as to
    // an older board (or, for a page, every unit).
    static constexpr int kAnswerMs = 4000;

    // The bytes the catch-ups may send, refilled with time: one for each program, which its boards share.
    class Allowance
    {
    public:
        // Whether a message of that many bytes may go now (one bigger than the whole burst waits for a full one).
        bool allows(qint64 bytes);
        void spend(qint64 bytes);
        // A message was refused (the allowance may be spent): what follows waits for it to refill.
        void spendAll();

    private:
        void refill();
        double m_bytes = double(kBurstBytes);
        qint64 m_atMs = -1;
    };

    // What a catch-up reads of its board and sends through; the board outlives it.
    struct Board
    {
        // The catch-up follows what leaves them (BoardUnits::setFollower()).
        BoardUnits *units = nullptr;
        // The 0-based page shown now.
        std::function<int()> shownPage;
        // Where a 0-based page's units go on the wire and the image they are computed against.
        std::function<BoardMessages::Page(int page)> page;
        // Whether every member in the channel reads a stroke as one 305 (else it goes as 300 segments).
        std::function<bool()> wholeUnits;
        // The class's outbox while the board sends to a class; null otherwise, and a running catch-up stops.
        std::function<const ClassOutbox *()> outbox;
        // Whether own units of that many points may go to the class again now, by what the members' boards take
        // from this member a second, keeping room for her hand; they are counted if so. Unset: always.
        std::function<bool(int points)> admitResent;
    };

    explicit BoardCatchUp(Board board, QObject *parent = nullptr);

    // Starts the member's catch-up, or starts it over (the member may have lost its board again since the
    // last one); false when nothing is started (no member named, or no board).
    bool start(const QString &uid);
    // The member left: her catch-up ends, and nothing more of it is awaited (she is neither caught up nor missed).
    void stop(const QString &uid);
    void stopAll();
    // This catch-up sends within the other's allowance from now on: the boards of one program share one.
    void shareAllowanceWith(const BoardCatchUp &other) { m_allowance = other.m_allowance; }
    // Whether the member's catch-up still has messages to send.
    bool isRunning(const QString &uid) const;
    bool isIdle() const { return m_runs.isEmpty(); }
    // Whether every message of the member's catch-up went, and some still wait for the broker's answer.
    bool awaitsAnswers(const QString &uid) const { return m_answering.contains(uid); }
    // Units still to send to the member, on the page being sent and on those after it.
    int pending(const QString &uid) const;

    // Before the board takes back a member's last stroke of a page (the serials of its units): a member being
    // caught up on that page as an older board, that does not hold the stroke yet, takes back another one, which is
    // sent again.
    void strokeRemoving(const QString &author, int page, const QVector<quint64> &stroke);

    // The member answered the greeting: its board merges.
    void greeted(const QString &uid);
    // The member answered the manifest of the page it is being caught up on (the part of it, 0 for a page told
    // whole): the units of those ids it lacks of that part go, and with the first part the units without an id.
    void answered(const QString &uid, int page, int part, const AuthorRanges &lacks);
    // The own units of the page (their serials on the board) go to the class again, paced as a catch-up is.
    void resend(int page, const QVector<quint64> &serials);

signals:
    // What the board remembers the class removed from the page grew: a unit with an id went, or a removal named units
    // it never held. Whoever keeps the board keeps that too.
    void removalsRemembered(int page);
    // The broker took every message of the member's catch-up.
    void memberCaughtUp(const QString &uid);
    // A message of the member's catch-up was not taken: her catch-up is over without her board being level.
    void memberMissed(const QString &uid);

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
        // The page's manifest, in parts (one when it fits a message); those before nextPart went.
        QVector<BoardManifest::Content> parts;
        int nextPart = 0;
        // The part whose answer is awaited or whose units the member lacked are being sent; -1 none.
        int answering = -1;
        // The serials of its units: those before next went, the rest are still to send.
        QVector<quint64> queue;
        int next = 0;
        // The serials sent of the page, in the order the member got them.
        QVector<quint64> sent;
        int pageUnits = 0;
        qint64 pagePoints = 0;
        int pagesDone = 0;
        int unitsSent = 0;
        // The ids of the messages sent and not answered by the broker yet.
        QSet<QString> unanswered;
    };
    enum class Turn
    {
        Sent, // the run went a step on
        Waiting, // the run waits (for the member's answer, or the broker's); the others may go on
        Held, // the line, the link or the allowance holds every run back
        Done // every message of the run went
    };

    // Units left the board's page (their serials): no run sends them.
    void unitsLeft(int page, const QVector<quint64> &gone);
    void step();
    // The class's topics are joined (again): a held catch-up goes on.
    void classJoined();
    // Takes the run's next page: its manifest's parts, and, to an older board, its units as they stand now (a
    // merging member's are taken as it answers each part).
    void beginPage(Run &run);
    // The next part of the page's manifest (to an older board, as an erase of the page), within the allowance.
    Turn sendPart(Run &run, const ClassOutbox &outbox);
    // The units of the page the part tells of that the member lacks (all of them when lacks is null), and with the
    // first part those without an id, in paint order.
    QVector<quint64> unitsOfPart(const Run &run, int part, const AuthorRanges *lacks) const;
    // The greeting and the answers: whether the run waits (for an answer, or for the allowance).
    bool awaitAnswer(Run &run, const ClassOutbox &outbox, Turn *turn);
    Run *runOf(const QString &uid);
    // One step of the run: its next unit (whole, or in 300 segments), a page's begin or end, or its greeting.
    Turn advance(Run &run, const ClassOutbox &outbox, bool wholeUnits);
    // A message of the run sent under the id its answer comes back with, and its bytes (0: counted already).
    void sent(Run &run, const QString &msgId, qint64 bytes);
    void finish(const Run &run);
    void onSendAnswered(const QString &msgId);
    void onSendFailed(const QString &msgId, int code);
    void missed(const QString &uid, int code);

    Board m_board;
    QVector<Run> m_runs;
    // Members whose catch-up went whole, with the ids still waiting for the broker's answer.
    QHash<QString, QSet<QString>> m_answering;
    // Whose turn it is among the runs.
    int m_turn = 0;
    std::shared_ptr<Allowance> m_allowance = std::make_shared<Allowance>();
    bool m_stepping = false;
    // Members missed while a step ran, told when it is over.
    QVector<QPair<QString, int>> m_missedInStep;
    QTimer m_pace;
    // A step as soon as the event loop runs: an answer came.
    QTimer m_soon;
};
