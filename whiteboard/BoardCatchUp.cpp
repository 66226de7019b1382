#include "whiteboard/BoardCatchUp.h"

#include "core/Clock.h"
#include "protocol/DrawUnitData.h"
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

// Each message names the unit's author (the members' boards file it as the author's when the class's teacher
// sends it), unless it is empty: the sender's own unit.
UnitMessages messagesOf(const DrawLayer &layer, const BoardMessages::Page &page, bool wholeUnits, const QString &author)
{
    UnitMessages out;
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
        out.segments.last().unit = BoardMessages::segmentId(*unit, int(out.segments.size()) - 1);
        out.points += int(segment.size());
    }
    return out;
}

QString member(const QString &uid)
{
    return uid.isEmpty() ? QStringLiteral("the class (own units sent again)") : BoardMessages::logField(uid);
}

} // namespace

BoardCatchUp::BoardCatchUp(Board board, QObject *parent)
    : QObject(parent)
    , m_board(std::move(board))
{
    m_pace.setSingleShot(true);
    m_pace.setInterval(kPaceMs);
    connect(&m_pace, &QTimer::timeout, this, &BoardCatchUp::step);
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, &BoardCatchUp::step);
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
    // A board that holds no page greets the member all the same: a member whose board merges sends the class its
    // own units then, which this board lacks. An older board is sent nothing more, so nothing of it is wiped.
    const int shown = m_board.shownPage();
    if (run.pages.removeOne(shown))
        run.pages.prepend(shown);
    if (m_runs.size() >= kMaxMembers) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1 given up: %2 members were waiting")
                                    .arg(member(m_runs.first().uid))
                                    .arg(m_runs.size());
        m_runs.removeFirst();
    }
    if (run.pages.isEmpty()) {
        qInfo().noquote()
            << QStringLiteral("<WhiteBoard> board catch-up of %1: this board holds no page").arg(member(uid));
    } else {
        qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1: %2 pages, page %3 first")
                                 .arg(member(uid))
                                 .arg(run.pages.size())
                                 .arg(run.pages.first() + 1);
    }
    m_runs.append(run);
    // The first units go at once, in the same turn as the page the member is told.
    step();
}

void BoardCatchUp::stopAll()
{
    m_runs.clear();
    m_pace.stop();
    m_soon.stop();
}

BoardCatchUp::Run *BoardCatchUp::runOf(const QString &uid)
{
    for (Run &run : m_runs) {
        if (run.uid == uid && run.mode != Mode::Resend)
            return &run;
    }
    return nullptr;
}

void BoardCatchUp::greeted(const QString &uid)
{
    Run *run = runOf(uid);
    if (!run || run->mode != Mode::Greeting || !run->greetingSent)
        return;
    run->mode = Mode::Merge;
    run->answerDue = 0;
    qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1: its board merges").arg(member(uid));
    m_soon.start();
}

void BoardCatchUp::answered(const QString &uid, int page, const AuthorRanges &lacks)
{
    Run *run = runOf(uid);
    if (!run || run->mode != Mode::Merge || run->page != page || run->answerDue == 0)
        return;
    run->queue.clear();
    run->next = 0;
    for (const quint64 serial : m_board.units->serials(page)) {
        const DrawLayer *unit = m_board.units->unit(serial);
        const UnitId id = unit ? unit->unitId() : UnitId();
        // A unit without an id cannot be named: the member's board dropped its own copies of such units.
        if (unit && (!id.isSet() || lacks.value(unit->ownerId()).contains(id.serial)))
            run->queue.append(serial);
    }
    run->answerDue = 0;
    m_soon.start();
}

void BoardCatchUp::resend(int page, const QVector<quint64> &serials)
{
    if (serials.isEmpty() || !m_board.units)
        return;
    for (Run &run : m_runs) {
        if (run.mode == Mode::Resend && run.page == page) {
            for (const quint64 serial : serials) {
                if (!run.queue.contains(serial))
                    run.queue.append(serial);
            }
            return;
        }
    }
    Run run;
    run.mode = Mode::Resend;
    run.page = page;
    run.queue = serials;
    qInfo().noquote() << QStringLiteral("<WhiteBoard> own units of page %1 sent to the class again: %2 units")
                             .arg(page + 1)
                             .arg(serials.size());
    m_runs.append(run);
    m_soon.start();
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
        // A merging board takes back the units the removal names, whatever it got.
        if (run.page != page || run.mode != Mode::Plain)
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

void BoardCatchUp::sendGreeting(Run &run, const ClassOutbox &outbox) const
{
    BoardManifest::Content greeting;
    greeting.kind = BoardManifest::Content::Greeting;
    for (const int page : m_board.units->heldPages())
        greeting.pages.append(page + 1);
    const BoardMessages::Page where = m_board.page(m_board.shownPage());
    ErasureData erase;
    erase.classid = where.classId;
    erase.mtlid = where.materialId;
    // Page 0: no board has it, so an older board erases nothing.
    erase.toPage = 0;
    erase.manifest = BoardManifest::toText(greeting);
    outbox.toMember(run.uid, erase, MessageType::WBErasure);
}

void BoardCatchUp::beginPage(Run &run, const ClassOutbox &outbox) const
{
    run.page = run.pages.takeFirst();
    run.next = 0;
    run.sent.clear();
    run.pageUnits = 0;
    run.pagePoints = 0;
    const BoardMessages::Page page = m_board.page(run.page);
    BoardManifest::Content manifest;
    manifest.kind = BoardManifest::Content::Page;
    manifest.held = m_board.units->heldIds(run.page);
    manifest.removed = m_board.units->removedIds(run.page);
    QString manifestText = BoardManifest::toText(manifest);
    // A manifest too long for a message: the page goes as an erase and every unit, as to an older board.
    if (manifestText.size() > BoardManifest::kMostSentChars)
        manifestText.clear();
    if (run.mode == Mode::Merge && !manifestText.isEmpty()) {
        // The units go once the member said which it lacks.
        run.queue.clear();
        run.answerDue = Clock::program().monotonicMs() + kAnswerMs;
    } else {
        // The units filed from now on reach the member as they are drawn: only those up to now are sent.
        run.queue = m_board.units->serials(run.page);
    }
    // To an older board, the class's teacher erasing a page empties it on every board, whoever drew there: the
    // member's board keeps no unit of it that this board does not have, nor gets one twice. A board that reads the
    // manifest merges instead.
    ErasureData erase;
    erase.classid = page.classId;
    erase.mtlid = page.materialId;
    erase.toPage = run.page + 1;
    erase.manifest = manifestText;
    outbox.toMember(run.uid, erase, MessageType::WBErasure);
}

bool BoardCatchUp::awaitAnswer(Run &run, const ClassOutbox &outbox, bool *done)
{
    *done = false;
    const qint64 now = Clock::program().monotonicMs();
    if (run.mode == Mode::Greeting) {
        if (!run.greetingSent) {
            // Marked before it goes: the answer may come back within the send.
            run.greetingSent = true;
            run.answerDue = now + kAnswerMs;
            sendGreeting(run, outbox);
            return true;
        }
        if (now < run.answerDue)
            return true;
        qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1: no answer to its greeting, its "
                                            "pages go whole")
                                 .arg(member(run.uid));
        run.mode = Mode::Plain;
        run.answerDue = 0;
        return false;
    }
    if (run.answerDue == 0)
        return false;
    if (now < run.answerDue)
        return true;
    // The answer was lost: the page goes whole, and the member's board leaves out what it holds.
    qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1: no answer about page %2, it goes whole")
                             .arg(member(run.uid))
                             .arg(run.page + 1);
    run.queue = m_board.units->serials(run.page);
    run.next = 0;
    run.answerDue = 0;
    return false;
}

bool BoardCatchUp::advance(Run &run)
{
    const ClassOutbox *outbox = m_board.outbox();
    if (!outbox) {
        qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1 given up: the board left the class")
                                 .arg(member(run.uid));
        return true;
    }
    bool done = false;
    if (awaitAnswer(run, *outbox, &done))
        return done;
    const QString own = m_board.ownUid();
    const bool wholeUnits = m_board.wholeUnits();
    const bool toClass = run.mode == Mode::Resend;
    for (;;) {
        if (run.page < 0) {
            if (run.pages.isEmpty())
                break;
            beginPage(run, *outbox);
            if (run.answerDue != 0)
                return false;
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
            const UnitMessages messages = messagesOf(*unit, page, wholeUnits, toClass ? QString() : unit->ownerId());
            const int keep = qMin(kKeptForHand, StrokeAllowance::kReservePoints - messages.points);
            if (m_board.allowance->admitKeeping(own, messages.points, keep, Clock::program().monotonicMs())
                != StrokeAllowance::Admitted)
                return false;
            const auto send = [&](const auto &payload, int type) {
                if (toClass)
                    outbox->toClass(payload, type);
                else
                    outbox->toMember(run.uid, payload, type);
            };
            if (messages.isText)
                send(messages.text, MessageType::WBText);
            else if (messages.whole)
                send(messages.entity, MessageType::WBDraw_New);
            for (const DrawUnitData &segment : messages.segments)
                send(segment, MessageType::WBDraw);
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
