#include "whiteboard/BoardCatchUp.h"

#include "core/Clock.h"
#include "protocol/DrawUnitData.h"
#include "protocol/ErasureData.h"
#include "protocol/MessageTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <QJsonDocument>
#include <QPointer>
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
    // What they take on the wire, as the broker counts them.
    qint64 bytes = 0;
};

// The envelope around a payload (version, sequence, type, sender, uuid, ...) takes less than this.
constexpr qint64 kEnvelopeBytes = 256;

template<typename T> qint64 wireBytes(const T &payload)
{
    return kEnvelopeBytes + QJsonDocument(payload.toJson()).toJson(QJsonDocument::Compact).size();
}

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
        out.bytes = wireBytes(out.text);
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
        out.bytes = wireBytes(out.entity);
        return out;
    }
    const DrawUnitEntity header = BoardMessages::strokeHeader(*unit, page);
    for (const QVector<int> &segment : StrokeCodec::splitIntoSegments(header.ptArray, BoardMessages::kSegmentPoints)) {
        out.segments.append(BoardMessages::makeDrawUnitData(BoardMessages::makeSegmentDetail(header, segment), page));
        out.segments.last().author = author;
        out.segments.last().unit = BoardMessages::segmentId(*unit, int(out.segments.size()) - 1);
        out.points += int(segment.size());
        out.bytes += wireBytes(out.segments.last());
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
    if (m_board.units) {
        // The units may outlive the catch-up.
        m_board.units->setFollower(
            [self = QPointer<BoardCatchUp>(this)](int page, const QVector<quint64> &gone, bool removalsGrew) {
                if (!self)
                    return;
                self->unitsLeft(page, gone);
                if (removalsGrew)
                    emit self->removalsRemembered(page);
            });
    }
}

void BoardCatchUp::unitsLeft(int page, const QVector<quint64> &gone)
{
    if (gone.isEmpty())
        return;
    std::vector<quint64> sorted;
    for (Run &run : m_runs) {
        // Only the page being sent has a queue; what is still to go of it lies from next on.
        if (run.page != page || run.next >= run.queue.size())
            continue;
        if (sorted.empty()) {
            sorted.assign(gone.cbegin(), gone.cend());
            std::sort(sorted.begin(), sorted.end());
        }
        const auto left
            = [&sorted](quint64 serial) { return std::binary_search(sorted.cbegin(), sorted.cend(), serial); };
        run.queue.erase(std::remove_if(run.queue.begin() + run.next, run.queue.end(), left), run.queue.end());
    }
}

bool BoardCatchUp::start(const QString &uid)
{
    if (uid.isEmpty() || !m_board.units)
        return false;
    for (int i = 0; i < m_runs.size(); ++i) {
        if (m_runs.at(i).uid == uid) {
            m_runs.remove(i);
            break;
        }
    }
    // Answers to the catch-up before are of no account any more.
    m_answering.remove(uid);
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
    if (!m_stepping)
        step();
    return true;
}

void BoardCatchUp::stop(const QString &uid)
{
    bool known = m_answering.remove(uid) > 0;
    for (int i = 0; i < m_runs.size(); ++i) {
        if (m_runs.at(i).uid == uid && m_runs.at(i).mode != Mode::Resend) {
            m_runs.remove(i);
            known = true;
            break;
        }
    }
    if (known)
        qInfo().noquote()
            << QStringLiteral("<WhiteBoard> board catch-up of %1 ended: the member left").arg(member(uid));
}

void BoardCatchUp::stopAll()
{
    m_runs.clear();
    m_answering.clear();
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

void BoardCatchUp::answered(const QString &uid, int page, int part, const AuthorRanges &lacks)
{
    Run *run = runOf(uid);
    if (!run || run->mode != Mode::Merge || run->page != page || run->answerDue == 0 || run->answering < 0)
        return;
    // The answer to the part asked about, not a late one to a part before.
    if (part != run->parts.at(run->answering).part)
        return;
    run->queue = unitsOfPart(*run, run->answering, &lacks);
    run->next = 0;
    run->answerDue = 0;
    m_soon.start();
}

QVector<quint64> BoardCatchUp::unitsOfPart(const Run &run, int part, const AuthorRanges *lacks) const
{
    const BoardManifest::Content &told = run.parts.at(part);
    QVector<quint64> out;
    for (const quint64 serial : m_board.units->serials(run.page)) {
        const DrawLayer *unit = m_board.units->unit(serial);
        if (!unit)
            continue;
        const UnitId id = unit->unitId();
        // A unit without an id cannot be named: the member's board dropped its own copies of such units as it took
        // the first part.
        if (!id.isSet()) {
            if (part == 0)
                out.append(serial);
            continue;
        }
        if (told.tells(unit->ownerId(), id.serial) && (!lacks || lacks->value(unit->ownerId()).contains(id.serial)))
            out.append(serial);
    }
    return out;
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

void BoardCatchUp::Allowance::refill()
{
    const qint64 now = Clock::program().monotonicMs();
    if (m_atMs >= 0 && now > m_atMs)
        m_bytes = qMin(double(kBurstBytes), m_bytes + double(now - m_atMs) * kBytesPerSecond / 1000.0);
    m_atMs = now;
}

bool BoardCatchUp::Allowance::allows(qint64 bytes)
{
    refill();
    // A message bigger than the whole burst waits for a full one instead of for ever.
    return double(bytes) <= m_bytes || m_bytes >= double(kBurstBytes);
}

void BoardCatchUp::Allowance::spend(qint64 bytes)
{
    refill();
    m_bytes -= double(bytes);
}

void BoardCatchUp::Allowance::spendAll()
{
    m_bytes = qMin(m_bytes, 0.0);
}

void BoardCatchUp::step()
{
    const ClassOutbox *outbox = m_board.outbox();
    if (!outbox) {
        for (const Run &run : qAsConst(m_runs))
            qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1 given up: the board left the "
                                                "class")
                                     .arg(member(run.uid));
        stopAll();
        return;
    }
    outbox->listenToResults(this, &BoardCatchUp::onSendAnswered, &BoardCatchUp::onSendFailed);
    outbox->listenToClassJoined(this, &BoardCatchUp::classJoined);
    // Read once a step: the class's members do not change within it, and the roster logs each look.
    const bool wholeUnits = m_board.wholeUnits();
    m_stepping = true;
    // A unit of each run in turn, for as long as the line, the link and the allowance take them: several newcomers
    // at once share the pace, none waits for the others to end. Once every run waits, the step is over.
    int waiting = 0;
    while (!m_runs.isEmpty() && waiting < m_runs.size()) {
        if (m_turn >= m_runs.size())
            m_turn = 0;
        Run &run = m_runs[m_turn];
        switch (advance(run, *outbox, wholeUnits)) {
        case Turn::Held:
            waiting = int(m_runs.size());
            break;
        case Turn::Waiting:
            ++m_turn;
            ++waiting;
            break;
        case Turn::Sent:
            ++m_turn;
            waiting = 0;
            break;
        case Turn::Done: {
            const Run done = run;
            m_runs.remove(m_turn);
            finish(done);
            waiting = 0;
            break;
        }
        }
    }
    m_stepping = false;
    for (const auto &miss : std::exchange(m_missedInStep, {}))
        missed(miss.first, miss.second);
    if (m_runs.isEmpty())
        return;
    // Held for the class's topics, the runs wait for the class's word that they are joined (classJoined()); a board
    // that left the class meanwhile is seen at the next look.
    const ClassOutbox *now = m_board.outbox();
    if (!now || now->classJoined())
        m_pace.start();
}

void BoardCatchUp::classJoined()
{
    if (!m_runs.isEmpty())
        m_soon.start();
}

void BoardCatchUp::beginPage(Run &run)
{
    run.page = run.pages.takeFirst();
    run.next = 0;
    run.sent.clear();
    run.pageUnits = 0;
    run.pagePoints = 0;
    run.parts = BoardManifest::pageParts(m_board.units->heldIds(run.page), m_board.units->removedIds(run.page));
    run.nextPart = 0;
    run.answering = -1;
    if (run.parts.size() > 1) {
        qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1: page %2 is told in %3 parts")
                                 .arg(member(run.uid))
                                 .arg(run.page + 1)
                                 .arg(run.parts.size());
    }
    // A merging member's units go as it says which it lacks. To an older board the units filed from now on reach
    // the member as they are drawn: only those up to now are sent.
    run.queue = run.mode == Mode::Merge ? QVector<quint64>() : m_board.units->serials(run.page);
}

BoardCatchUp::Turn BoardCatchUp::sendPart(Run &run, const ClassOutbox &outbox)
{
    // To an older board, the class's teacher erasing a page empties it on every board, whoever drew there: the
    // member's board keeps no unit of it that this board does not have, nor gets one twice. A board that reads the
    // manifest merges instead, whichever part it gets.
    const BoardMessages::Page page = m_board.page(run.page);
    ErasureData erase;
    erase.classid = page.classId;
    erase.mtlid = page.materialId;
    erase.toPage = run.page + 1;
    erase.manifest = BoardManifest::toText(run.parts.at(run.nextPart));
    const qint64 bytes = wireBytes(erase);
    if (!m_allowance->allows(bytes))
        return Turn::Held;
    if (run.mode == Mode::Merge) {
        // Marked before it goes: the answer may come back within the send.
        run.answering = run.nextPart;
        run.answerDue = Clock::program().monotonicMs() + kAnswerMs;
        run.queue.clear();
        run.next = 0;
    }
    ++run.nextPart;
    sent(run, outbox.trackedToMember(run.uid, erase, MessageType::WBErasure), bytes);
    return Turn::Sent;
}

bool BoardCatchUp::awaitAnswer(Run &run, const ClassOutbox &outbox, Turn *turn)
{
    *turn = Turn::Waiting;
    const qint64 now = Clock::program().monotonicMs();
    if (run.mode == Mode::Greeting) {
        if (!run.greetingSent) {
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
            const qint64 bytes = wireBytes(erase);
            if (!m_allowance->allows(bytes)) {
                *turn = Turn::Held;
                return true;
            }
            // Marked before it goes: the answer may come back within the send.
            run.greetingSent = true;
            run.answerDue = now + kAnswerMs;
            sent(run, outbox.trackedToMember(run.uid, erase, MessageType::WBErasure), bytes);
            *turn = Turn::Sent;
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
    // The answer was lost: the part goes whole, and the member's board leaves out what it holds.
    qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1: no answer about page %2%3, it goes whole")
                             .arg(member(run.uid))
                             .arg(run.page + 1)
                             .arg(run.parts.size() > 1
                                     ? QStringLiteral(" (part %1 of %2)").arg(run.answering + 1).arg(run.parts.size())
                                     : QString());
    run.queue = unitsOfPart(run, run.answering, nullptr);
    run.next = 0;
    run.answerDue = 0;
    return false;
}

BoardCatchUp::Turn BoardCatchUp::advance(Run &run, const ClassOutbox &outbox, bool wholeUnits)
{
    // Nothing goes before the class's topics are joined again.
    if (!outbox.classJoined())
        return Turn::Held;
    const bool toClass = run.mode == Mode::Resend;
    if (!toClass && run.unanswered.size() >= kMaxUnanswered)
        return Turn::Waiting;
    Turn turn = Turn::Waiting;
    if (awaitAnswer(run, outbox, &turn))
        return turn;
    if (run.page < 0) {
        if (run.pages.isEmpty())
            return Turn::Done;
        beginPage(run);
    }
    // Taken away since it was queued: the member was told so as everyone was.
    while (run.next < run.queue.size() && !m_board.units->unit(run.queue.at(run.next)))
        ++run.next;
    // To an older board every part before the units; to a merging one the next part once the units it lacked of
    // the one before went.
    if (run.nextPart < run.parts.size() && (run.mode == Mode::Plain || run.next >= run.queue.size()))
        return sendPart(run, outbox);
    if (run.next >= run.queue.size()) {
        qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1: page %2 sent, %3 units, %4 points")
                                 .arg(member(run.uid))
                                 .arg(run.page + 1)
                                 .arg(run.pageUnits)
                                 .arg(run.pagePoints);
        ++run.pagesDone;
        run.page = -1;
        run.queue.clear();
        run.sent.clear();
        run.parts.clear();
        return run.pages.isEmpty() ? Turn::Done : Turn::Sent;
    }
    // No unit goes past a queue the line has not carried yet.
    if (outbox.waitingSends() > kMaxWaitingSends)
        return Turn::Held;
    const quint64 serial = run.queue.at(run.next);
    const DrawLayer *unit = m_board.units->unit(serial);
    // No cap on the page: each author's units there are within what a member's board takes from one member, since
    // this board took them so, and the member's board counts them by their author. Only the pace is this sender's,
    // what the broker lets her send.
    const UnitMessages messages
        = messagesOf(*unit, m_board.page(run.page), wholeUnits, toClass ? QString() : unit->ownerId());
    if (!m_allowance->allows(messages.bytes))
        return Turn::Held;
    // Own units sent again are counted by the members' boards as her drawing is: they go as fast as those take
    // them, the others' runs going on meanwhile.
    if (toClass && m_board.admitResent && !m_board.admitResent(messages.points))
        return Turn::Waiting;
    m_allowance->spend(messages.bytes);
    const auto send = [&](const auto &payload, int type) {
        if (toClass)
            outbox.toClass(payload, type);
        else
            sent(run, outbox.trackedToMember(run.uid, payload, type), 0);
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
    return Turn::Sent;
}

void BoardCatchUp::sent(Run &run, const QString &msgId, qint64 bytes)
{
    if (bytes > 0)
        m_allowance->spend(bytes);
    if (!msgId.isEmpty())
        run.unanswered.insert(msgId);
}

void BoardCatchUp::finish(const Run &run)
{
    qInfo().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1 done: %2 pages, %3 units%4")
                             .arg(member(run.uid))
                             .arg(run.pagesDone)
                             .arg(run.unitsSent)
                             .arg(run.unanswered.isEmpty()
                                     ? QString()
                                     : QStringLiteral(", %1 messages wait for the broker").arg(run.unanswered.size()));
    // Own units sent to the class again are nobody's catch-up.
    if (run.uid.isEmpty())
        return;
    if (run.unanswered.isEmpty())
        emit memberCaughtUp(run.uid);
    else
        m_answering.insert(run.uid, run.unanswered);
}

void BoardCatchUp::onSendAnswered(const QString &msgId)
{
    for (Run &run : m_runs) {
        if (!run.unanswered.remove(msgId))
            continue;
        // The run may go on, as soon as the event loop runs (once for all the answers that came meanwhile).
        if (!m_stepping)
            m_soon.start();
        return;
    }
    for (auto it = m_answering.begin(); it != m_answering.end(); ++it) {
        if (!it.value().remove(msgId))
            continue;
        if (it.value().isEmpty()) {
            const QString uid = it.key();
            m_answering.erase(it);
            qInfo().noquote()
                << QStringLiteral("<WhiteBoard> board catch-up of %1: the broker took all of it").arg(member(uid));
            emit memberCaughtUp(uid);
        }
        return;
    }
}

void BoardCatchUp::onSendFailed(const QString &msgId, int code)
{
    QString uid;
    for (const Run &run : qAsConst(m_runs)) {
        if (run.unanswered.contains(msgId))
            uid = run.uid;
    }
    for (auto it = m_answering.cbegin(); uid.isEmpty() && it != m_answering.cend(); ++it) {
        if (it.value().contains(msgId))
            uid = it.key();
    }
    if (uid.isEmpty())
        return;
    // The broker's allowance may be spent (it refused the message) or the line gone: what follows waits for the
    // allowance to refill.
    m_allowance->spendAll();
    if (m_stepping)
        m_missedInStep.append(qMakePair(uid, code));
    else
        missed(uid, code);
}

void BoardCatchUp::missed(const QString &uid, int code)
{
    bool known = m_answering.remove(uid) > 0;
    for (int i = 0; i < m_runs.size(); ++i) {
        if (m_runs.at(i).uid == uid) {
            m_runs.remove(i);
            known = true;
            break;
        }
    }
    if (!known)
        return;
    qWarning().noquote() << QStringLiteral("<WhiteBoard> board catch-up of %1 missed: a message of it was not taken "
                                           "(%2)")
                                .arg(member(uid))
                                .arg(code);
    emit memberMissed(uid);
}
