#include "classroom/ClassNewcomers.h"

#include "classroom/ClassBoards.h"
#include "classroom/ClassSession.h"
#include "core/TextCut.h"
#include "whiteboard/BoardCatchUp.h"

#include <QtDebug>

#include <utility>

ClassNewcomers::ClassNewcomers(ClassSession &session)
    : QObject(nullptr)
    , m_session(session)
    , m_pacer(kPresenceCatchUpMs, 256, [this](const QString &uid) { catchUp(uid); })
{
    // A member announced itself on the class topic, as a newcomer does (also to catch up after its inbox had to
    // drop what changed the class): it gets what a newcomer gets.
    connect(&session, &ClassSession::presenceAnnounced, this, &ClassNewcomers::memberAnnounced);
    connect(&session, &ClassSession::presenceLeft, this, &ClassNewcomers::presenceLeft);
    connect(&session, &ClassSession::presenceJoined, this, &ClassNewcomers::presenceJoined);
    connect(&session, &ClassSession::presenceBackAfterOutage, this, &ClassNewcomers::presenceBackAfterOutage);
    connect(&session, &ClassSession::classTopicsJoined, this, &ClassNewcomers::classTopicsJoined);
    // Either board's catch-up of a member ends here, whichever material was shown when it started.
    for (BoardModel *board : {&session.boards().whiteBoard(), &session.boards().coursewareBoard()}) {
        connect(&board->catchUps(), &BoardCatchUp::memberCaughtUp, this, &ClassNewcomers::boardCaughtUp);
        connect(&board->catchUps(), &BoardCatchUp::memberMissed, this, &ClassNewcomers::boardMissed);
    }
}

void ClassNewcomers::memberAnnounced(const QString &uid)
{
    // Only a member of this class; its video channel is the engine's business, untouched here.
    if (!m_window.hasMode() || !m_window.isMember(uid) || !m_window.inClass())
        return;
    m_missed.remove(uid);
    m_pacer.request(uid);
}

void ClassNewcomers::memberInChannel(const QString &uid)
{
    // The newcomer is told what a newcomer gets (this client's 103; the teacher's mode, page and more), to it alone
    // and at most once in a while however often its media comes and goes: the others know it all already.
    if (m_window.isMember(uid) && m_window.inClass())
        m_pacer.request(uid);
}

void ClassNewcomers::presenceBackAfterOutage(const QString &uid)
{
    // Not shown leaving, but told the class again: she may have come back with an empty board meanwhile.
    if (!teaches() || !m_window.isMember(uid) || !m_window.inClass())
        return;
    m_caughtUp.remove(uid);
    m_pacer.request(uid);
}

void ClassNewcomers::catchUp(const QString &uid)
{
    if (!m_window.hasMode() || !m_window.isMember(uid) || !m_window.inClass())
        return;
    if (m_session.members().isGoneByPresence(uid))
        m_window.showAgain(uid);
    // Nothing for the class goes before its topics are joined (a media channel may announce the member first):
    // sent now, it would be refused or lost with a connection about to close.
    if (!m_session.outbox().classJoined()) {
        if (!m_afterJoin.contains(uid))
            qInfo().noquote() << QStringLiteral("%1 is present; what a newcomer gets waits for the class's topics")
                                     .arg(leftWhole(uid, 64));
        m_afterJoin.insert(uid);
        return;
    }
    // Once a catch-up, however often the member came and went meanwhile: the count says how often.
    const int folded = m_pacer.foldedIntoRun();
    qInfo().noquote() << QStringLiteral("%1 is present, sending it what a newcomer gets").arg(leftWhole(uid, 64))
            + (folded > 0 ? QStringLiteral(" (%1 more of its presence messages since the last)").arg(folded)
                          : QString());
    // The newcomer learns of this client; the others know already.
    m_session.announcePresenceTo(uid);
    // Caught up once the broker took the board's catch-up, sent in the same turn and queue after the rest.
    m_caughtUp.remove(uid);
    m_catchingUp.insert(uid);
    bool boardRuns = false;
    if (teaches()) {
        m_teaching.tellState(uid);
        // After the page it shows, so that the member's board is on it when the units come.
        boardRuns = catchUpBoard(uid);
    }
    if (!boardRuns)
        boardCaughtUp(uid);
}

bool ClassNewcomers::catchUpBoard(const QString &uid)
{
    // The board of the material shown, once its view shows what it holds (a teacher back in the class has no
    // drawing of it to give before).
    const bool courseware = m_session.showsCourseware();
    if (!m_teaching.boardShown(courseware))
        return false;
    BoardModel &board = courseware ? m_session.boards().coursewareBoard() : m_session.boards().whiteBoard();
    return board.catchUpMember(uid);
}

void ClassNewcomers::boardCaughtUp(const QString &uid)
{
    if (!m_catchingUp.remove(uid))
        return;
    m_caughtUp.insert(uid);
    m_missed.remove(uid);
}

void ClassNewcomers::boardMissed(const QString &uid)
{
    if (!m_catchingUp.remove(uid))
        return;
    m_caughtUp.remove(uid);
    // Lost with the link, the catch-up goes again once the class's topics are joined again (the pacer's turn
    // finds them not joined and waits for them); refused or not queued, it goes again in the pacer's turn.
    const int missed = ++m_missed[uid];
    if (missed > kMaxMissedCatchUps && m_session.outbox().classJoined()) {
        qWarning().noquote() << QStringLiteral("%1 missed its catch-up %2 times in a row; it goes again once the "
                                               "member is heard again")
                                    .arg(leftWhole(uid, 64))
                                    .arg(missed);
        return;
    }
    qInfo().noquote() << QStringLiteral("%1 missed its catch-up: it goes again").arg(leftWhole(uid, 64));
    m_pacer.request(uid);
}

void ClassNewcomers::presenceLeft(const QString &uid)
{
    // Gone again before it was caught up: nothing is sent to it, nor more of a catch-up under way.
    if (m_window.isMember(uid))
        m_pacer.cancel(uid);
    m_afterJoin.remove(uid);
    m_missed.remove(uid);
    m_catchingUp.remove(uid);
    m_session.boards().whiteBoard().stopCatchUp(uid);
    m_session.boards().coursewareBoard().stopCatchUp(uid);
}

void ClassNewcomers::presenceJoined(const QString &uid)
{
    if (!m_window.isMember(uid))
        return;
    // A member shown as gone by its presence comes back by it; the others join through the engine. But in the
    // teacher's class a member answering its announcement, one it has not caught up yet, was in the class before
    // this window joined it: it may have come back while this client was away (the teacher left and entered
    // again, or her program was restarted) and its own announcement was lost, so it gets what a newcomer gets.
    const bool answeredUnknown = teaches() && !m_caughtUp.contains(uid) && !m_catchingUp.contains(uid);
    if (!m_session.members().isGoneByPresence(uid) && !answeredUnknown)
        return;
    m_pacer.request(uid);
}

void ClassNewcomers::classTopicsJoined()
{
    const QSet<QString> waiting = std::exchange(m_afterJoin, {});
    // Catch-ups missed with the link count from here again.
    m_missed.clear();
    for (const QString &uid : waiting)
        m_pacer.request(uid);
}
