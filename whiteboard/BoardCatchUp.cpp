#include "whiteboard/BoardCatchUp.h"

#include "core/Clock.h"
#include "protocol/ErasureData.h"
#include "protocol/MessageTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/StrokeAllowance.h"
#include "whiteboard/TextUnit.h"

#include <QtDebug>

#include <algorithm>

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

// Each message names the unit's author: the members' boards file it as the author's when the class's teacher
// sends it.
UnitMessages messagesOf(const DrawLayer &layer, const BoardMessages::Page &page, bool wholeUnits)
{
    UnitMessages out;
    const QString author = layer.ownerId();
    if (const auto *text = dynamic_cast<const TextUnit *>(&layer)) {
        out.isText = true;
        out.text = BoardMessages::makeTextData(*text, page);
        out.text.author = author;
        out.points = BoardUnits::pointsOf(text);
        return out;
    }
    const auto *unit = dynamic_cast<const DrawUnit *>(&layer);
    if (!unit)
        return out;
    if (wholeUnits) {
        out.whole = true;
        out.entity = BoardMessages::makeEntity(*unit, page, false);
        out.entity.author = author;
        out.points = int(out.entity.ptArray.size());
        return out;
    }
    const DrawUnitEntity header = BoardMessages::strokeHeader(*unit, page);
    for (const QVector<int> &segment : StrokeCodec::splitIntoSegments(header.ptArray, BoardMessages::kSegmentPoints)) {
        out.segments.append(BoardMessages::makeDrawUnitData(BoardMessages::makeSegmentDetail(header, segment), page));
        out.segments.last().author = author;
        out.points += int(segment.size());
    }
    return out;
}

QString member(const QString &uid)
{
    return BoardMessages::logField(uid);
}

} // namespace

BoardCatchUp::BoardCatchUp(Board board, QObject *parent)
    : QObject(parent)
    , m_board(std::move(board))
{
    m_pace.setSingleShot(true);
    m_pace.setInterval(kPaceMs);
    connect(&m_pace, &QTimer::timeout, this, &BoardCatchUp::step);
}

void BoardCatchUp::start(const QString &uid)
{
    if (uid.isEmpty() || !m_board.units)
        return;
    for (int i = 0; i < m_runs.size(); ++i) {
        if (m_runs.at(i).uid == uid) {
            m_runs.remove(i);
            break;
        }
    }
    Run run;
    run.uid = uid;
    run.pages = m_board.units->heldPages();
    if (run.pages.isEmpty()) {
        // Erasing what the member has would wipe a board this one does not know.
        qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1: nothing sent, this board holds "
                                            "no page")
                                 .arg(member(uid));
        return;
    }
    const int shown = m_board.shownPage();
    if (run.pages.removeOne(shown))
        run.pages.prepend(shown);
    if (m_runs.size() >= kMaxMembers) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1 given up: %2 members were waiting")
                                    .arg(member(m_runs.first().uid))
                                    .arg(m_runs.size());
        m_runs.removeFirst();
    }
    qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1: %2 pages, page %3 first")
                             .arg(member(uid))
                             .arg(run.pages.size())
                             .arg(run.pages.first() + 1);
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
    return std::any_of(m_runs.cbegin(), m_runs.cend(), [&uid](const Run &run) { return run.uid == uid; });
}

int BoardCatchUp::pending(const QString &uid) const
{
    for (const Run &run : m_runs) {
        if (run.uid != uid)
            continue;
        int units = run.page >= 0 ? int(run.queue.size()) - run.next : 0;
        for (const int page : run.pages)
            units += int(m_board.units->units(page).size());
        return units;
    }
    return 0;
}

void BoardCatchUp::strokeRemoving(const QString &author, int page, const QVector<quint64> &stroke)
{
    if (stroke.isEmpty())
        return;
    for (Run &run : m_runs) {
        if (run.page != page)
            continue;
        const auto in = [&stroke](const quint64 serial) { return stroke.contains(serial); };
        // A stroke the member holds (part of it at least) or got live goes there as here.
        if (std::any_of(run.sent.cbegin(), run.sent.cend(), in)
            || std::none_of(run.queue.cbegin() + run.next, run.queue.cend(), in))
            continue;
        // The member's board takes back the author's last stroke among what it got: that one goes again.
        QVector<quint64> held;
        QList<const DrawLayer *> heldUnits;
        for (const quint64 serial : qAsConst(run.sent)) {
            if (const DrawLayer *unit = m_board.units->unit(serial)) {
                held.append(serial);
                heldUnits.append(unit);
            }
        }
        int first = 0;
        int last = 0;
        if (!BoardUnits::findLastStroke(heldUnits, author, &first, &last))
            continue;
        const QVector<quint64> again = held.mid(first, last - first + 1);
        for (const quint64 serial : again)
            run.sent.removeOne(serial);
        for (int i = int(again.size()) - 1; i >= 0; --i)
            run.queue.insert(run.next, again.at(i));
        run.pageUnits -= int(again.size());
    }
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

void BoardCatchUp::beginPage(Run &run, const ClassOutbox &outbox) const
{
    run.page = run.pages.takeFirst();
    // The units filed from now on reach the member as they are drawn: only those up to now are sent.
    run.queue = m_board.units->serials(run.page);
    run.next = 0;
    run.sent.clear();
    run.pageUnits = 0;
    run.pagePoints = 0;
    const BoardMessages::Page page = m_board.page(run.page);
    // The class's teacher erasing a page empties it on every board, whoever drew there: the member's board
    // keeps no unit of it that this board does not have, nor gets one twice.
    ErasureData erase;
    erase.classid = page.classId;
    erase.mtlid = page.materialId;
    erase.toPage = run.page + 1;
    outbox.toMember(run.uid, erase, MessageType::WBErasure);
}

bool BoardCatchUp::advance(Run &run)
{
    const ClassOutbox *outbox = m_board.outbox();
    if (!outbox) {
        qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1 given up: the board left the class")
                                 .arg(member(run.uid));
        return true;
    }
    const QString own = m_board.ownUid();
    const bool wholeUnits = m_board.wholeUnits();
    for (;;) {
        if (run.page < 0) {
            if (run.pages.isEmpty())
                break;
            beginPage(run, *outbox);
        }
        const BoardMessages::Page page = m_board.page(run.page);
        while (run.next < run.queue.size()) {
            const quint64 serial = run.queue.at(run.next);
            const DrawLayer *unit = m_board.units->unit(serial);
            // Taken away since the page began: the member was told so as everyone was.
            if (!unit) {
                ++run.next;
                continue;
            }
            if (outbox->waitingSends() > kMaxWaitingSends)
                return false;
            // No cap on the page: each author's units there are within what a member's board takes from one
            // member, since this board took them so, and the member's board counts them by their author. Only the
            // pace is this sender's. A unit bigger than the reserve leaves for the hand waits for a full reserve
            // instead of for ever.
            const UnitMessages messages = messagesOf(*unit, page, wholeUnits);
            const int keep = qMin(kKeptForHand, StrokeAllowance::kReservePoints - messages.points);
            if (m_board.allowance->admitKeeping(own, messages.points, keep, Clock::program().monotonicMs())
                != StrokeAllowance::Admitted)
                return false;
            if (messages.isText)
                outbox->toMember(run.uid, messages.text, MessageType::WBText);
            else if (messages.whole)
                outbox->toMember(run.uid, messages.entity, MessageType::WBDraw_New);
            for (const DrawUnitData &segment : messages.segments)
                outbox->toMember(run.uid, segment, MessageType::WBDraw);
            run.sent.append(serial);
            run.pagePoints += messages.points;
            ++run.pageUnits;
            ++run.unitsSent;
            ++run.next;
        }
        qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1: page %2 sent, %3 units, %4 points")
                                 .arg(member(run.uid))
                                 .arg(run.page + 1)
                                 .arg(run.pageUnits)
                                 .arg(run.pagePoints);
        ++run.pagesDone;
        run.page = -1;
        run.queue.clear();
        run.sent.clear();
    }
    qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1 done: %2 pages, %3 units")
                             .arg(member(run.uid))
                             .arg(run.pagesDone)
                             .arg(run.unitsSent);
    return true;
}
