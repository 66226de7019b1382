#include "whiteboard/BoardCatchUp.h"

#include "core/Clock.h"
#include "protocol/ErasureData.h"
#include "protocol/StrokeCodec.h"
#include "session/UserList.h"
#include "whiteboard/BoardCanvas.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <QtDebug>

#include <numeric>

namespace {

// What one unit goes out as: the messages a stroke or a text is sent in when drawn, and their points as the
// member's board counts them.
struct UnitMessages
{
    QVector<DrawUnitData> segments;
    DrawUnitEntity entity;
    bool whole = false;
    WBTextData text;
    bool isText = false;
    int points = 0;
};

UnitMessages messagesOf(const DrawLayer &layer, const BoardMessages::Page &page, bool wholeUnits)
{
    UnitMessages out;
    if (const auto *text = dynamic_cast<const TextUnit *>(&layer)) {
        out.isText = true;
        out.text = BoardMessages::makeTextData(*text, page);
        out.points = BoardUnits::pointsOf(text);
        return out;
    }
    const auto *unit = dynamic_cast<const DrawUnit *>(&layer);
    if (!unit)
        return out;
    if (wholeUnits) {
        out.whole = true;
        out.entity = BoardMessages::makeEntity(*unit, page, false);
        out.points = int(out.entity.ptArray.size());
        return out;
    }
    const DrawUnitEntity header = BoardMessages::strokeHeader(*unit, page);
    for (const QVector<int> &segment : StrokeCodec::splitIntoSegments(header.ptArray, BoardMessages::kSegmentPoints)) {
        out.segments.append(BoardMessages::makeDrawUnitData(BoardMessages::makeSegmentDetail(header, segment), page));
        out.points += int(segment.size());
    }
    return out;
}

} // namespace

BoardCatchUp::BoardCatchUp(BoardCanvas &board)
    : QObject(&board)
    , m_board(board)
{
    m_pace.setSingleShot(true);
    m_pace.setInterval(kPaceMs);
    connect(&m_pace, &QTimer::timeout, this, &BoardCatchUp::step);
}

void BoardCatchUp::start(const QString &uid)
{
    if (uid.isEmpty())
        return;
    for (int i = 0; i < m_runs.size(); ++i) {
        if (m_runs.at(i).uid == uid) {
            m_runs.remove(i);
            break;
        }
    }
    if (m_runs.size() >= kMaxMembers) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1 given up: %2 members were waiting")
                                    .arg(BoardMessages::logField(m_runs.first().uid))
                                    .arg(m_runs.size());
        m_runs.removeFirst();
    }
    Run run;
    run.uid = uid;
    restart(run);
    m_runs.append(run);
    // The first units go at once, in the same turn as the page the member is told.
    step();
}

void BoardCatchUp::stopAll()
{
    m_runs.clear();
    m_pace.stop();
}

bool BoardCatchUp::isRunning(const QString &uid) const
{
    for (const Run &run : m_runs) {
        if (run.uid == uid)
            return true;
    }
    return false;
}

int BoardCatchUp::pending(const QString &uid) const
{
    for (const Run &run : m_runs) {
        if (run.uid == uid)
            return run.end - run.next;
    }
    return 0;
}

void BoardCatchUp::restart(Run &run) const
{
    run.page = m_board.currentPage();
    run.removals = m_board.m_pageUnits.removals(run.page);
    run.erased = false;
    run.next = 0;
    // Units filed after this moment reach the member as they are drawn: only those up to now are sent.
    run.end = int(m_board.m_pageUnits.units(run.page).size());
    run.points = 0;
    run.sentUnits = 0;
}

void BoardCatchUp::step()
{
    for (int i = 0; i < m_runs.size();) {
        if (advance(m_runs[i]))
            m_runs.remove(i);
        else
            ++i;
    }
    if (!m_runs.isEmpty())
        m_pace.start();
}

bool BoardCatchUp::advance(Run &run)
{
    if (!m_board.m_userList)
        return true;
    // The page turned or lost units since the run began: what was sent is stale, and the shown page is sent anew.
    if (run.page != m_board.currentPage() || run.removals != m_board.m_pageUnits.removals(run.page))
        restart(run);
    const BoardMessages::Page page = m_board.boardPage();
    if (!run.erased) {
        // The class's teacher erasing a page empties it on every board, whoever drew there: the member's
        // board keeps no unit of it that this board does not have, nor gets one twice.
        ErasureData erase;
        erase.classid = page.classId;
        erase.mtlid = page.materialId;
        erase.toPage = run.page + 1;
        emit m_board.signal_sendErasureMsgTo(run.uid, erase);
        run.erased = true;
    }
    const QList<DrawLayer *> units = m_board.m_pageUnits.units(run.page);
    const QString own = m_board.ownUid();
    const bool wholeUnits = m_board.m_userList->allInChannelSupportNewProtocol();
    while (run.next < run.end && run.next < units.size()) {
        const UnitMessages messages = messagesOf(*units.at(run.next), page, wholeUnits);
        if (run.points + messages.points > StrokeAllowance::kPagePoints) {
            qWarning().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1 ends at unit %2 of %3: page %4 "
                                                   "holds more than the %5 points a member's board takes from one "
                                                   "sender")
                                        .arg(BoardMessages::logField(run.uid))
                                        .arg(run.next)
                                        .arg(run.end)
                                        .arg(run.page + 1)
                                        .arg(StrokeAllowance::kPagePoints);
            run.next = run.end;
            break;
        }
        // A unit bigger than the reserve leaves for the hand waits for a full reserve instead of for ever.
        const int keep = qMin(kKeptForHand, StrokeAllowance::kReservePoints - messages.points);
        if (m_board.m_allowance.admitKeeping(own, messages.points, keep, Clock::program().monotonicMs())
            != StrokeAllowance::Admitted)
            return false;
        if (messages.isText)
            emit m_board.signal_sendInputTextMsgTo(run.uid, messages.text);
        else if (messages.whole)
            emit m_board.signal_sendNewDrawMsgTo(run.uid, messages.entity);
        for (const DrawUnitData &segment : messages.segments)
            emit m_board.signal_sendDrawMsgTo(run.uid, segment);
        run.points += messages.points;
        ++run.sentUnits;
        ++run.next;
    }
    qInfo().noquote() << QStringLiteral("<WhiteBoard> board of page %1 sent to %2: %3 units")
                             .arg(run.page + 1)
                             .arg(BoardMessages::logField(run.uid))
                             .arg(run.sentUnits);
    return true;
}
