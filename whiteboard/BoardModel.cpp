#include "whiteboard/BoardModel.h"

#include "core/Clock.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/MessageTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "session/UserList.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <QMetaMethod>
#include <QtDebug>

#include <algorithm>
#include <numeric>

namespace {

// Pages whose passed-on units' index a board keeps at once; past it the indexes start afresh (a unit passed on
// then goes at the end of its page).
constexpr int kBoardMaxPassedOnPages = 1024;
// Senders whose ignored author is logged; the rest are ignored without a line.
constexpr int kBoardMaxAuthorLoggedSenders = 64;
// How far ahead of this program's clock a member's clock may run: a serial stamped later than that is no unit's.
constexpr qint64 kMostClockAheadMs = 24 * 3600 * 1000;

} // namespace

BoardModel::BoardModel(QObject *parent)
    : QObject(parent)
{
    BoardCatchUp::Board board;
    board.units = &m_units;
    board.shownPage = [this] { return m_currentPage; };
    board.page = [this](int page) { return boardPage(page); };
    board.wholeUnits = [this] { return m_userList && m_userList->allInChannelSupportNewProtocol(); };
    board.outbox = [this] { return sendsToClass() ? m_outbox : nullptr; };
    // Own units sent again count against what the members' boards take from this member, as her strokes do.
    board.admitResent = [this](int points) {
        const int keep = qBound(0, StrokeAllowance::kReservePoints - points, StrokeAllowance::kHandKeeps);
        return m_allowance.admitKeeping(ownUid(), points, keep, Clock::program().monotonicMs())
            == StrokeAllowance::Admitted;
    };
    m_catchUp = new BoardCatchUp(std::move(board), this);
}

BoardModel::~BoardModel()
{
    m_catchUp->stopAll();
    m_units.clear();
}

template<typename Data> void BoardModel::sendToClass(const Data &data, int type) const
{
    if (sendsToClass())
        m_outbox->toClass(data, type);
}

void BoardModel::takePlaceOf(const BoardModel &other)
{
    // What this board was told already stays.
    if (other.m_userList != nullptr)
        m_userList = other.m_userList;
    if (other.m_outbox != nullptr)
        m_outbox = other.m_outbox;
    if (!other.m_classId.isEmpty())
        m_classId = other.m_classId;
    if (!other.m_materialId.isEmpty())
        m_materialId = other.m_materialId;
    m_currentPage = other.m_currentPage;
    m_surfaceSize = other.m_surfaceSize;
    if (other.pageCount() > 0)
        setPageCount(other.pageCount());
}

void BoardModel::clear()
{
    // The units a catch-up would send are gone with the class's board.
    stopCatchUps();
    m_units.clear();
    m_passedOnIndex.clear();
}

// ---- unit lists -----------------------------------------------------------------------------

void BoardModel::addUnit(int page, DrawLayer *unit)
{
    if (!m_units.add(page, unit))
        return;
    emit signal_unitAdded(m_materialId, page, int(m_units.units(page).size()) - 1, m_units.serialOf(unit), unit);
    emit signal_pageUnitsChanged(m_materialId, page, unit);
}

void BoardModel::insertUnit(int page, int index, DrawLayer *unit)
{
    if (index >= m_units.units(page).size()) {
        addUnit(page, unit);
        return;
    }
    const int at = index < 0 ? int(m_units.units(page).size()) : index;
    if (!m_units.insert(page, index, unit))
        return;
    emit signal_unitAdded(m_materialId, page, at, m_units.serialOf(unit), unit);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

void BoardModel::clearPage(int page, bool rememberTaken)
{
    if (page >= 0) {
        if (m_passedOnIndex.size() >= kBoardMaxPassedOnPages && !m_passedOnIndex.contains(page))
            m_passedOnIndex.clear();
        m_passedOnIndex.insert(page, 0);
    }
    if (!m_units.clearPage(page, rememberTaken))
        return;
    emit signal_pageCleared(m_materialId, page);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

void BoardModel::clearUserUnits(const QString &uid, int page)
{
    // Her units are looked up among her own: a member with nothing on the page costs nothing, however full it is.
    const QList<DrawLayer *> going = m_units.unitsOf(page, uid);
    if (going.isEmpty())
        return;
    const auto index = m_passedOnIndex.find(page);
    if (index != m_passedOnIndex.end()) {
        const QVector<int> at = m_units.indexesOf(page, going);
        *index -= int(std::lower_bound(at.cbegin(), at.cend(), *index) - at.cbegin());
    }
    QVector<quint64> serials;
    serials.reserve(going.size());
    for (const DrawLayer *unit : going)
        serials.append(m_units.serialOf(unit));
    if (!m_units.clearUserUnits(uid, page))
        return;
    emit signal_unitsRemoved(m_materialId, page, serials);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

void BoardModel::passedOnUnitsRemoved(int page, int first, int count)
{
    const auto index = m_passedOnIndex.find(page);
    if (index == m_passedOnIndex.end() || first < 0)
        return;
    *index -= qBound(0, *index - first, count);
}

void BoardModel::removeLastStroke(const QString &uid, int page)
{
    // What a removal costs is what the removed units cost: nothing here goes through the whole page.
    const QList<DrawLayer *> stroke = m_units.lastStroke(uid, page);
    const QVector<int> at = stroke.isEmpty() ? QVector<int>() : m_units.indexesOf(page, {stroke.first()});
    const int first = at.isEmpty() ? -1 : at.first();
    QVector<quint64> serials;
    for (const DrawLayer *unit : stroke)
        serials.append(m_units.serialOf(unit));
    // A member still being caught up on the page may take back another stroke than this one.
    if (!m_catchUp->isIdle())
        m_catchUp->strokeRemoving(uid, page, serials);
    if (stroke.isEmpty())
        return;
    // Only where the stroke lay is painted again, not every stroke of the page.
    emit signal_unitsGoing(page, first, stroke);
    if (!m_units.removeLastStroke(uid, page))
        return;
    passedOnUnitsRemoved(page, first, int(stroke.size()));
    emit signal_unitsRemoved(m_materialId, page, serials);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

void BoardModel::removeIds(const QString &author, int page, const SerialRanges &serials, bool fromMember)
{
    // Looked up among the author's units alone, whatever the page holds and however many are named.
    const QList<DrawLayer *> going = m_units.unitsNamed(page, author, serials);
    // Removed wherever it is: a unit named here that this board gets later stays away. Of a member's word, only what
    // a board could have held is kept.
    const AuthorRanges named {{author, fromMember ? couldHaveHeld(serials) : serials}};
    if (going.isEmpty()) {
        m_units.rememberRemoved(page, named, !fromMember);
        return;
    }
    // Where they lie in the paint order, found from the end, where a stroke taken back lies.
    const QVector<int> indexes = m_units.indexesOf(page, going);
    QVector<quint64> goingSerials;
    goingSerials.reserve(going.size());
    for (const DrawLayer *unit : going)
        goingSerials.append(m_units.serialOf(unit));
    const int first = indexes.isEmpty() ? -1 : indexes.first();
    const bool together = !indexes.isEmpty() && indexes.last() - first + 1 == indexes.size();
    // A member still being caught up on the page as an older board is takes back her last stroke there instead.
    if (!m_catchUp->isIdle())
        m_catchUp->strokeRemoving(author, page, goingSerials);
    // Only where a stroke lay is painted again, when its units lay one after another.
    if (together) {
        QList<DrawLayer *> inOrder;
        const QList<DrawLayer *> units = m_units.units(page);
        for (const int at : indexes)
            inOrder.append(units.at(at));
        emit signal_unitsGoing(page, first, inOrder);
    }
    const auto index = m_passedOnIndex.find(page);
    if (index != m_passedOnIndex.end())
        *index -= int(std::lower_bound(indexes.cbegin(), indexes.cend(), *index) - indexes.cbegin());
    m_units.removeIds(page, author, serials);
    m_units.rememberRemoved(page, named, !fromMember);
    emit signal_unitsRemoved(m_materialId, page, goingSerials);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

SerialRanges BoardModel::couldHaveHeld(SerialRanges serials)
{
    // What one removal may name, and no unit drawn later than a clock a day ahead of this one could have stamped.
    serials.keepNewest(BoardUnits::kMostNamedRanges);
    const qint64 now = qMax<qint64>(0, Clock::program().nowMs());
    serials.keepUpTo(qMin(UnitId::kMostSerial, quint64(now + kMostClockAheadMs) * UnitId::kSerialsPerMs));
    return serials;
}

void BoardModel::unitsTaken(int page, const QVector<quint64> &serials)
{
    emit signal_unitsRemoved(m_materialId, page, serials);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

QString BoardModel::lastRemovedText() const
{
    // A list too long for a message goes without it: the members' boards erase all the same.
    const QString text = BoardManifest::rangesText(m_units.lastRemoved());
    return text.size() <= BoardManifest::kMostSentChars ? text : QString();
}

QString BoardModel::lastRemovedSerials(const QString &uid) const
{
    const QString text = m_units.lastRemoved().value(uid).toText();
    return text.size() <= BoardManifest::kMostSentChars ? text : QString();
}

void BoardModel::receiveErasure(const ImMsgInfo &info, const ErasureData &data, bool fromTeacher)
{
    const int page = BoardMessages::pageIndex(data.toPage);
    if (!data.manifest.isEmpty()) {
        takeManifest(info, page, data, fromTeacher);
        return;
    }
    // The class's teacher names every author's units; a member only her own, so only her entries are read.
    AuthorRanges named;
    SerialRanges own;
    const bool read = data.removed.isEmpty()
        || (fromTeacher ? BoardManifest::readRanges(data.removed, named)
                        : BoardManifest::readRangesOf(data.removed, info.uid, own, BoardUnits::kMostNamedRanges));
    if (!read && m_messageLog.admit(QStringLiteral("removed unread"), info.uid)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> 303 from %1: its list of removed units is not read")
                                    .arg(BoardMessages::logField(info.uid));
    }
    if (fromTeacher) {
        const QString teacher = teacherUid();
        // Every unit of the page goes, but on a member's board only what the erase names (what it took on the
        // teacher's board) stays removed: a unit that reached this board before her erase and hers after it is
        // one she still holds, which her catch-up may send again.
        clearPage(page, !teacher.isEmpty() && ownUid() == teacher);
        m_units.rememberRemoved(page, named);
        return;
    }
    clearUserUnits(info.uid, page);
    own = couldHaveHeld(std::move(own));
    if (!own.isEmpty())
        m_units.rememberRemoved(page, AuthorRanges {{info.uid, own}}, false);
}

void BoardModel::receiveUndo(const ImMsgInfo &info, const UndoDrawData &data)
{
    const int page = BoardMessages::pageIndex(data.toPage);
    SerialRanges named;
    // What one removal may name: the newest of it.
    if (!data.units.isEmpty() && data.units.size() <= BoardManifest::kMostChars
        && named.readText(QStringRef(&data.units), BoardUnits::kMostNamedRanges) && !named.isEmpty()) {
        removeIds(info.uid, page, named, true);
        return;
    }
    removeLastStroke(info.uid, page);
}

QString BoardModel::teacherUid() const
{
    return m_userList ? m_userList->getTeacher().uid : QString();
}

void BoardModel::takeManifest(const ImMsgInfo &info, int page, const ErasureData &data, bool fromTeacher)
{
    using BoardManifest::Content;
    // Who sent it and what it is are checked before any list of it is read.
    const QString teacher = teacherUid();
    const bool teachersBoard = !teacher.isEmpty() && ownUid() == teacher;
    const Content::Kind kind = BoardManifest::kindOf(data.manifest);
    if (fromTeacher && info.uid == teacher && !teachersBoard) {
        if (kind == Content::Greeting) {
            const Content content = BoardManifest::fromText(data.manifest);
            if (content.kind == Content::Greeting) {
                Content hello;
                hello.kind = Content::GreetingAnswer;
                answerTeacher(teacher, -1, hello);
                // The pages the teacher does not know get this member's own units from it.
                QVector<int> known = content.pages;
                std::sort(known.begin(), known.end());
                for (const int held : m_units.heldPages()) {
                    if (!std::binary_search(known.cbegin(), known.cend(), held + 1))
                        resendOwn(held, SerialRanges());
                }
                return;
            }
        }
        if (kind == Content::Page && page >= 0) {
            const Content content = BoardManifest::fromText(data.manifest);
            if (content.kind == Content::Page) {
                mergePage(teacher, page, content);
                return;
            }
        }
    } else if (teachersBoard && !fromTeacher && m_userList->contains(info.uid)) {
        if (kind == Content::GreetingAnswer && BoardManifest::fromText(data.manifest).kind == kind) {
            m_catchUp->greeted(info.uid);
            return;
        }
        // Of an answer only what the member removed of her own is read, and what she lacks only while she is being
        // caught up.
        if (kind == Content::PageAnswer && page >= 0) {
            const bool caughtUp = m_catchUp->isRunning(info.uid);
            const Content content = BoardManifest::fromText(data.manifest, info.uid, caughtUp);
            if (content.kind == Content::PageAnswer) {
                const SerialRanges own = content.removed.value(info.uid);
                if (!own.isEmpty())
                    removeIds(info.uid, page, own, true);
                if (caughtUp)
                    m_catchUp->answered(info.uid, page, content.part, content.lacks);
                return;
            }
        }
    }
    if (m_messageLog.admit(QStringLiteral("manifest ignored"), info.uid)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> 303 from %1 on page %2: a catch-up's manifest that is "
                                               "not for this board, ignored")
                                    .arg(BoardMessages::logField(info.uid))
                                    .arg(data.toPage);
    }
}

void BoardModel::mergePage(const QString &teacher, int page, const BoardManifest::Content &content)
{
    // In place: what the class removed goes, and with the page's first part the units without an id, which the
    // teacher sends again as an erase would have them; everything else stays as it is shown. A part of the page
    // tells of its own ids only: what this board holds or removed beyond them is for the other parts.
    m_units.rememberRemoved(page, content.removed);
    m_passedOnIndex.remove(page);
    if (content.part <= 1) {
        QVector<quint64> dropped;
        if (m_units.dropRemoved(page, true, &dropped))
            unitsTaken(page, dropped);
    } else {
        for (auto it = content.removed.cbegin(); it != content.removed.cend(); ++it)
            removeIds(it.key(), page, it.value());
    }
    const QString own = ownUid();
    const AuthorRanges held = content.within(m_units.heldIds(page));
    const AuthorRanges removed = content.within(m_units.removedIds(page));
    BoardManifest::Content answer;
    answer.kind = BoardManifest::Content::PageAnswer;
    answer.part = content.part;
    answer.parts = content.parts;
    for (auto it = content.held.cbegin(); it != content.held.cend(); ++it) {
        const SerialRanges lacks = it.value().without(held.value(it.key())).without(removed.value(it.key()));
        if (!lacks.isEmpty())
            answer.lacks.insert(it.key(), lacks);
    }
    const SerialRanges ownRemoved = removed.value(own).without(content.removed.value(own));
    if (!ownRemoved.isEmpty())
        answer.removed.insert(own, ownRemoved);
    if (BoardManifest::toText(answer).size() > BoardManifest::kMostSentChars) {
        // Too long for a message: every unit of the authors it lacks some of is asked for (of the part), and kept
        // once here.
        for (auto it = answer.lacks.begin(); it != answer.lacks.end(); ++it) {
            it.value() = SerialRanges();
            it.value().add(1, UnitId::kMostSerial);
        }
        if (BoardManifest::toText(answer).size() > BoardManifest::kMostSentChars)
            answer.removed.clear();
    }
    answerTeacher(teacher, page, answer);
    // The own units the part tells of that the teacher lacks.
    SerialRanges known = content.held.value(own);
    known.add(content.untold(own));
    resendOwn(page, known);
    if (m_messageLog.admit(QStringLiteral("merged"), teacher)) {
        qInfo().noquote() << QStringLiteral("<WhiteBoard> page %1 merged with the teacher's%2: %3 units here")
                                 .arg(page + 1)
                                 .arg(content.parts > 1
                                         ? QStringLiteral(" (part %1 of %2)").arg(content.part).arg(content.parts)
                                         : QString())
                                 .arg(m_units.units(page).size());
    }
}

void BoardModel::answerTeacher(const QString &teacher, int page, const BoardManifest::Content &answer)
{
    if (!sendsToClass())
        return;
    ErasureData data;
    data.classid = m_classId;
    data.mtlid = m_materialId;
    data.toPage = page + 1;
    data.manifest = BoardManifest::toText(answer);
    m_outbox->toMember(teacher, data, MessageType::WBErasure);
}

void BoardModel::resendOwn(int page, const SerialRanges &held)
{
    if (!sendsToClass())
        return;
    QVector<quint64> serials;
    for (const DrawLayer *unit : m_units.unitsBeyond(page, ownUid(), held))
        serials.append(m_units.serialOf(unit));
    if (!serials.isEmpty())
        m_catchUp->resend(page, serials);
}

// ---- where the board is ---------------------------------------------------------------------

QString BoardModel::ownUid() const
{
    return m_userList ? m_userList->getCurrentUser().uid : QString();
}

bool BoardModel::sendsToClass() const
{
    // A board outside a class (a preview, a board before the class opens) says nothing.
    return m_userList && m_outbox && m_outbox->isOpen();
}

// ---- own units ------------------------------------------------------------------------------

bool BoardModel::fileOwnUnit(DrawUnit *unit)
{
    if (!unit->isValid()) {
        delete unit;
        return false;
    }
    const QVector<int> sent = sentPoints(*unit);
    if (!admitOwn(unit->ownerId(), sent, QStringLiteral("stroke"))) {
        delete unit;
        return false;
    }
    // The members' boards count what they get: a shape sent as its outline holds more points there than here.
    unit->setSentPoints(std::accumulate(sent.begin(), sent.end(), 0));
    unit->setUnitId(UnitId {UnitId::nextOwnSerial(), -1});
    addUnit(m_currentPage, unit);
    sendStroke(unit);
    return true;
}

bool BoardModel::fileOwnText(TextUnit *unit)
{
    if (!admitOwn(unit->ownerId(), {BoardUnits::pointsOf(unit)}, QStringLiteral("text"))) {
        delete unit;
        return false;
    }
    unit->setUnitId(UnitId {UnitId::nextOwnSerial(), -1});
    addUnit(m_currentPage, unit);
    const WBTextData data = BoardMessages::makeTextData(*unit, boardPage());
    sendToClass(data, MessageType::WBText);
    emit signal_sendInputTextMsg(data);
    return true;
}

QVector<int> BoardModel::sentPoints(const DrawUnit &unit) const
{
    if (!m_userList)
        return {};
    // As sendStroke() sends it: one whole unit (an arrow as its six outline points), or the outline's segments.
    if (m_userList->allInChannelSupportNewProtocol()) {
        const int points = unit.type() == DRAW_ARROW ? int(BoardMessages::arrowPoints(unit, m_surfaceSize).size())
                                                     : int(unit.points().size());
        return {points};
    }
    QVector<int> segments;
    const DrawUnitEntity header = BoardMessages::strokeHeader(unit, boardPage());
    for (const QVector<int> &segment : StrokeCodec::splitIntoSegments(header.ptArray, BoardMessages::kSegmentPoints))
        segments.append(segment.size());
    return segments;
}

bool BoardModel::admitOwn(const QString &uid, const QVector<int> &points, const QString &what)
{
    const StrokeAllowance::Verdict verdict
        = m_allowance.admitAll(uid, points, m_units.ownerPoints(m_currentPage, uid), Clock::program().monotonicMs());
    if (verdict == StrokeAllowance::Admitted)
        return true;
    if (verdict == StrokeAllowance::PageFull) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 not placed: the own units on page %2 would hold "
                                               "more than %3 points")
                                    .arg(what)
                                    .arg(m_currentPage + 1)
                                    .arg(StrokeAllowance::kPagePoints);
    } else {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 not placed: more than %2 points a second, which the "
                                               "members' boards would drop")
                                    .arg(what)
                                    .arg(StrokeAllowance::kPointsPerSecond);
    }
    return false;
}

BoardMessages::Page BoardModel::boardPage(int page) const
{
    return BoardMessages::Page {m_classId, m_materialId, page, m_surfaceSize};
}

void BoardModel::sendStroke(DrawUnit *unit)
{
    if (!unit || !m_userList)
        return;
    if (m_userList->allInChannelSupportNewProtocol()) {
        qInfo().noquote() << QStringLiteral("send 305 protocol");
        const DrawUnitEntity data = BoardMessages::makeEntity(*unit, boardPage());
        sendToClass(data, MessageType::WBDraw_New);
        emit signal_sendNewDrawMsg(data);
    } else {
        qInfo().noquote() << QStringLiteral("send 300 protocol");
        sendSegmentedDrawMsg(unit, BoardMessages::kSegmentPoints);
    }
}

void BoardModel::sendSegmentedDrawMsg(DrawUnit *unit, int maxPoints)
{
    if (!unit || !m_userList)
        return;
    const BoardMessages::Page page = boardPage();
    const DrawUnitEntity header = BoardMessages::strokeHeader(*unit, page);
    int segments = 0;
    for (const QVector<int> &segment : StrokeCodec::splitIntoSegments(header.ptArray, maxPoints)) {
        DrawUnitData data = BoardMessages::makeDrawUnitData(BoardMessages::makeSegmentDetail(header, segment), page);
        data.unit = BoardMessages::segmentId(*unit, segments);
        sendToClass(data, MessageType::WBDraw);
        emit signal_sendDrawMsg(data);
        ++segments;
    }
    qInfo().noquote() << QStringLiteral("<WhiteBoard> draw msg(%1 page, %2 points) devide into %3 segment.")
                             .arg(header.page)
                             .arg(header.ptArray.size())
                             .arg(segments);
}

bool BoardModel::catchUpMember(const QString &uid)
{
    if (!sendsToClass() || uid.isEmpty() || uid == ownUid())
        return false;
    // Its end is told by the catch-up once the board lets it go.
    if (m_catchUpsHeld) {
        if (!m_heldCatchUps.contains(uid))
            m_heldCatchUps.append(uid);
        return true;
    }
    return m_catchUp->start(uid);
}

void BoardModel::holdCatchUps(bool held)
{
    m_catchUpsHeld = held;
    if (held)
        return;
    const QStringList waiting = m_heldCatchUps;
    m_heldCatchUps.clear();
    for (const QString &uid : waiting)
        catchUpMember(uid);
}

void BoardModel::stopCatchUp(const QString &uid)
{
    m_heldCatchUps.removeAll(uid);
    m_catchUp->stop(uid);
}

void BoardModel::shareCatchUpAllowance(const BoardModel &other)
{
    m_catchUp->shareAllowanceWith(*other.m_catchUp);
}

void BoardModel::stopCatchUps()
{
    m_heldCatchUps.clear();
    m_catchUp->stopAll();
}

// ---- receiving ------------------------------------------------------------------------------

void BoardModel::fileReceived(int page, DrawLayer *unit, bool passedOn)
{
    if (!unit)
        return;
    const auto index = m_passedOnIndex.find(page);
    if (!passedOn || index == m_passedOnIndex.end()) {
        addUnit(page, unit);
        return;
    }
    const int at = qMin(*index, int(m_units.units(page).size()));
    *index = at + 1;
    insertUnit(page, at, unit);
}

bool BoardModel::takesAuthor(const QString &sender, const QString &author, int type)
{
    if (author.isEmpty())
        return false;
    const QString teacher = teacherUid();
    if (BoardMessages::isPassedOn(sender, author, teacher))
        return true;
    if (m_authorIgnored.size() < kBoardMaxAuthorLoggedSenders && !m_authorIgnored.contains(sender)) {
        m_authorIgnored.insert(sender);
        qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 from %2 names author %3, which is not taken (%4): "
                                               "its units are the sender's; further ones are not logged")
                                    .arg(type)
                                    .arg(BoardMessages::logField(sender), BoardMessages::logField(author),
                                        teacher.isEmpty() || sender != teacher
                                            ? QStringLiteral("not the class's teacher")
                                            : QStringLiteral("not a member's id"));
    }
    return false;
}

template<typename Data, typename Rebuild>
void BoardModel::receiveUnit(const ImMsgInfo &info, const Data &data, int type, int wirePage, Rebuild rebuild)
{
    // A unit the teacher passes on is its author's: that member's undo and erase take it back on every board.
    const bool passedOn = takesAuthor(info.uid, data.author, type);
    int page = 0;
    // The page is known only once the unit is rebuilt.
    DrawLayer *unit = rebuild(info.uid, data, &page, &m_messageLog);
    if (unit && passedOn)
        unit->shareOwnerId(data.author);
    // A unit this board holds already (sent again by its author, or passed on by the teacher), or one the class
    // removed, is not filed again.
    const UnitId id = unit ? unit->unitId() : UnitId();
    if (id.isSet()
        && (m_units.holds(page, unit->ownerId(), id) || m_units.isRemoved(page, unit->ownerId(), id.serial))) {
        if (m_messageLog.admit(QStringLiteral("known"), info.uid)) {
            qInfo().noquote() << QStringLiteral("<WhiteBoard> %1 from %2 on page %3: a unit held or removed here")
                                     .arg(type)
                                     .arg(BoardMessages::logField(info.uid))
                                     .arg(wirePage);
        }
        delete unit;
        return;
    }
    if (unit && !admitReceived(info.uid, passedOn ? data.author : info.uid, unit, page, type)) {
        delete unit;
        return;
    }
    if (m_placeReceived)
        m_placeReceived(info, unit, page, passedOn);
    else
        fileReceived(page, unit, passedOn);
    if (m_messageLog.admit(QStringLiteral("drawn"), info.uid)) {
        qInfo().noquote() << QStringLiteral("pageNum:%1 uid:%2 classId:%3")
                                 .arg(wirePage)
                                 .arg(BoardMessages::logField(info.uid), BoardMessages::logField(data.classid));
    }
}

bool BoardModel::admitReceived(const QString &sender, const QString &owner, const DrawLayer *unit, int page, int type)
{
    if (page < 0) {
        if (m_messageLog.admit(QStringLiteral("no page"), sender))
            qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 from %2 dropped: no such page")
                                        .arg(type)
                                        .arg(BoardMessages::logField(sender));
        return false;
    }
    // What a page holds is counted by whose units they are, what is sent each second by who sends it: the
    // teacher passing on a page holding several members' full shares passes it on whole, as fast as the broker
    // lets her.
    const bool fromTeacher = !sender.isEmpty() && sender == teacherUid();
    StrokeAllowance &allowance = fromTeacher ? m_teacherAllowance : m_allowance;
    const StrokeAllowance::Verdict verdict = allowance.admit(
        sender, BoardUnits::pointsOf(unit), m_units.ownerPoints(page, owner), Clock::program().monotonicMs());
    if (verdict == StrokeAllowance::Admitted)
        return true;
    if (allowance.firstRefusal(verdict == StrokeAllowance::PageFull ? owner : sender, verdict)) {
        qWarning().noquote() << (verdict == StrokeAllowance::PageFull
                ? QStringLiteral("<WhiteBoard> drawing from %1 dropped: its units on page %2 would hold more "
                                 "than %3 points; its further drawing past that is dropped without a line")
                      .arg(owner == sender ? BoardMessages::logField(sender)
                                           : QStringLiteral("%1 (passed on by %2)")
                                                 .arg(BoardMessages::logField(owner), BoardMessages::logField(sender)))
                      .arg(page + 1)
                      .arg(StrokeAllowance::kPagePoints)
                : QStringLiteral("<WhiteBoard> drawing from %1 dropped: more than %2 points a second; its "
                                 "further drawing past that is dropped without a line")
                      .arg(BoardMessages::logField(sender))
                      .arg(allowance.pace().pointsPerSecond));
    }
    return false;
}

void BoardModel::receiveDrawMsg(const ImMsgInfo &info, const DrawUnitData &drawData)
{
    receiveUnit(info, drawData, MessageType::WBDraw, drawData.atPage, &BoardMessages::unitFromDrawData);
}

void BoardModel::receiveNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &drawData)
{
    receiveUnit(info, drawData, MessageType::WBDraw_New, drawData.page, &BoardMessages::unitFromEntity);
}

void BoardModel::receiveTextMsg(const ImMsgInfo &info, const WBTextData &textData)
{
    receiveUnit(info, textData, MessageType::WBText, textData.page, &BoardMessages::textUnitFromData);
}

// ---- the class's messages -------------------------------------------------------------------

bool BoardModel::acceptsMessage(const ImMsgInfo &info, const QString &msgClassId, int type) const
{
    // Lines about messages dropped here: a flood from one sender writes a few a second and a count.
    if (m_classId.isEmpty() || msgClassId != m_classId) {
        if (!m_messageLog.admit(QString::number(type), info.uid))
            return false;
        if (type == MessageType::WBDraw || type == MessageType::WBDraw_New)
            qWarning().noquote() << QStringLiteral("接到不是当前课堂画笔消息，msgClassID:%1, currentClassID:%2")
                                        .arg(BoardMessages::logField(msgClassId), BoardMessages::logField(m_classId));
        else
            qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 from %2 dropped: class %3, this board's %4")
                                        .arg(type)
                                        .arg(BoardMessages::logField(info.uid), BoardMessages::logField(msgClassId),
                                            BoardMessages::logField(m_classId));
        return false;
    }
    if (!m_userList || m_userList->getUserType(info.uid) == 0) {
        if (m_messageLog.admit(QString::number(type), info.uid)) {
            qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 from %2 dropped: not a member of the class")
                                        .arg(type)
                                        .arg(BoardMessages::logField(info.uid));
        }
        return false;
    }
    return true;
}

void BoardModel::takeDrawMsg(const ImMsgInfo &info, const DrawUnitData &data)
{
    if (acceptsMessage(info, data.classid, MessageType::WBDraw))
        receiveDrawMsg(info, data);
}

void BoardModel::takeNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &data)
{
    if (acceptsMessage(info, data.classid, MessageType::WBDraw_New))
        receiveNewDrawMsg(info, data);
}

void BoardModel::takeTextMsg(const ImMsgInfo &info, const WBTextData &data)
{
    if (acceptsMessage(info, data.classid, MessageType::WBText))
        receiveTextMsg(info, data);
}

void BoardModel::takeErasure(const ImMsgInfo &info, const ErasureData &data)
{
    if (!acceptsMessage(info, data.classid, MessageType::WBErasure))
        return;
    receiveErasure(info, data, m_userList->getUserType(info.uid) == UserList::kTeacherType);
    if (data.manifest.isEmpty() && m_messageLog.admit(QStringLiteral("erased"), info.uid)) {
        qInfo().noquote()
            << QStringLiteral("page:%1  classId:%2").arg(data.toPage).arg(BoardMessages::logField(data.classid));
    }
}

void BoardModel::takeUndo(const ImMsgInfo &info, const UndoDrawData &data)
{
    if (!acceptsMessage(info, data.classid, MessageType::WBUndo))
        return;
    // Whoever sent it, only the sender's own units go.
    receiveUndo(info, data);
    if (m_messageLog.admit(QStringLiteral("undone"), info.uid)) {
        qInfo().noquote()
            << QStringLiteral("page:%1  classId:%2").arg(data.toPage).arg(BoardMessages::logField(data.classid));
    }
}

// ---- the own undo and erase -----------------------------------------------------------------

void BoardModel::undoOwn(int page)
{
    if (!m_userList)
        return;
    const QString uid = ownUid();
    removeLastStroke(uid, page);
    UndoDrawData data;
    data.classid = m_classId;
    data.toPage = page + 1;
    // The units the undo took here: every board takes back these, whatever else it holds.
    data.units = lastRemovedSerials(uid);
    sendToClass(data, MessageType::WBUndo);
}

void BoardModel::eraseOwn(int page)
{
    if (!m_userList)
        return;
    const QString uid = ownUid();
    if (!uid.isEmpty() && uid == teacherUid())
        clearPage(page);
    else
        clearUserUnits(uid, page);
    ErasureData data;
    data.classid = m_classId;
    data.mtlid = m_materialId;
    data.toPage = page + 1;
    // Every board keeps what went as removed, the units it did not hold too.
    data.removed = lastRemovedText();
    sendToClass(data, MessageType::WBErasure);
}
