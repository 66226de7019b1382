#include "whiteboard/BoardUnits.h"

#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <algorithm>
#include <utility>

namespace {

// The index of the first unit of the member's stroke ending at the index last of a list in paint order.
template<typename Units> int strokeStart(const Units &units, const QString &uid, int last)
{
    // Only the same owner's segments belong to the stroke, so another member's stroke that starts
    // where this one ends stays.
    auto chained = [&uid](const DrawLayer *earlier, const DrawLayer *later) {
        const auto *a = dynamic_cast<const DrawUnit *>(earlier);
        const auto *b = dynamic_cast<const DrawUnit *>(later);
        return a && b && earlier->ownerId() == uid && !a->points().isEmpty() && !b->points().isEmpty()
            && a->points().last() == b->points().first();
    };
    int first = last;
    while (first > 0 && chained(units.at(first - 1), units.at(first)))
        --first;
    return first;
}

// The index range [first, last] of the member's last stroke in a list of units in paint order.
template<typename Units> bool lastStrokeRange(const Units &units, const QString &uid, int *first, int *last)
{
    *last = -1;
    for (int i = units.size() - 1; i >= 0; --i) {
        if (units.at(i)->ownerId() == uid) {
            *last = i;
            break;
        }
    }
    if (*last < 0)
        return false;
    *first = strokeStart(units, uid, *last);
    return true;
}

} // namespace

BoardUnits::~BoardUnits()
{
    clear();
}

bool BoardUnits::add(int page, DrawLayer *unit)
{
    return insert(page, -1, unit);
}

bool BoardUnits::insert(int page, int index, DrawLayer *unit)
{
    if (!unit)
        return false;
    // A class adds thousands of units: a stroke drawn here grew its points a step at a time, and each
    // received one brought its own copy of the sender's id.
    if (auto *drawn = dynamic_cast<DrawUnit *>(unit))
        drawn->points().squeeze();
    auto owner = m_ownerIds.constFind(unit->ownerId());
    if (owner == m_ownerIds.constEnd())
        owner = m_ownerIds.insert(unit->ownerId());
    unit->shareOwnerId(*owner);
    QList<DrawLayer *> &units = m_pages[page];
    const bool below = index >= 0 && index < units.size();
    units.insert(below ? index : units.size(), unit);
    if (below)
        m_filedBelow.insert(page);
    m_emptied.remove(page);
    unit->setBoardSerial(++m_lastSerial);
    m_bySerial.push_back({m_lastSerial, unit});
    Share &share = m_shares[page][*owner];
    share.points += pointsOf(unit);
    ++share.units;
    indexUnit(page, unit);
    return true;
}

void BoardUnits::indexUnit(int page, DrawLayer *unit)
{
    OwnerIndex &named = m_byOwner[page][unit->ownerId()];
    const Named entry {unit->unitId().serial, unit};
    // Serials follow the wall clock whoever drew: a unit arriving goes at or near the end.
    named.insert(std::upper_bound(named.begin(), named.end(), entry), entry);
    // Filed last: its board serial is the newest.
    m_filedByOwner[page][unit->ownerId()].push_back(unit);
}

void BoardUnits::unindexUnit(int page, const DrawLayer *unit)
{
    const auto pageIndex = m_byOwner.find(page);
    if (pageIndex == m_byOwner.end())
        return;
    const auto owner = pageIndex->find(unit->ownerId());
    if (owner == pageIndex->end())
        return;
    OwnerIndex &named = owner.value();
    const Named entry {unit->unitId().serial, const_cast<DrawLayer *>(unit)};
    const auto at = std::lower_bound(named.begin(), named.end(), entry);
    if (at != named.end() && at->unit == unit)
        named.erase(at);
    if (named.empty()) {
        pageIndex->erase(owner);
        if (pageIndex->isEmpty())
            m_byOwner.erase(pageIndex);
    }
    const auto filedPage = m_filedByOwner.find(page);
    if (filedPage == m_filedByOwner.end())
        return;
    const auto filedOwner = filedPage->find(unit->ownerId());
    if (filedOwner == filedPage->end())
        return;
    std::vector<DrawLayer *> &filed = filedOwner.value();
    const auto it = std::lower_bound(filed.begin(), filed.end(), unit->boardSerial(),
        [](const DrawLayer *entry, quint64 wanted) { return entry->boardSerial() < wanted; });
    if (it != filed.end() && *it == unit)
        filed.erase(it);
    if (filed.empty()) {
        filedPage->erase(filedOwner);
        if (filedPage->isEmpty())
            m_filedByOwner.erase(filedPage);
    }
}

int BoardUnits::lastIndexOf(int page, const QString &uid) const
{
    const auto units = m_pages.constFind(page);
    if (units == m_pages.constEnd() || !hasUnitsOf(page, uid))
        return -1;
    if (!m_filedBelow.contains(page)) {
        // Her last filed unit, found by its address from both ends of the page: the others are not read.
        const std::vector<DrawLayer *> &filed = m_filedByOwner.value(page).value(uid);
        if (!filed.empty()) {
            const QVector<int> at = indexesOf(page, {filed.back()});
            return at.isEmpty() ? -1 : at.first();
        }
    }
    for (int i = units->size() - 1; i >= 0; --i) {
        if (units->at(i)->ownerId() == uid)
            return i;
    }
    return -1;
}

void BoardUnits::pageGone(int page)
{
    m_pages.remove(page);
    m_shares.remove(page);
    m_byOwner.remove(page);
    m_filedByOwner.remove(page);
    m_filedBelow.remove(page);
}

const BoardUnits::OwnerIndex *BoardUnits::ownerIndex(int page, const QString &uid) const
{
    const auto pageIndex = m_byOwner.constFind(page);
    if (pageIndex == m_byOwner.constEnd())
        return nullptr;
    const auto owner = pageIndex->constFind(uid);
    return owner == pageIndex->constEnd() || owner->empty() ? nullptr : &owner.value();
}

bool BoardUnits::hasUnitsOf(int page, const QString &uid) const
{
    return ownerIndex(page, uid) != nullptr;
}

QList<DrawLayer *> BoardUnits::unitsOf(int page, const QString &uid) const
{
    QList<DrawLayer *> out;
    if (const OwnerIndex *named = ownerIndex(page, uid)) {
        out.reserve(int(named->size()));
        for (const Named &entry : *named)
            out.append(entry.unit);
    }
    return out;
}

int BoardUnits::pointsOf(const DrawLayer *unit)
{
    if (unit->sentPoints() >= 0)
        return unit->sentPoints();
    if (const auto *drawn = dynamic_cast<const DrawUnit *>(unit))
        return drawn->points().size();
    // A text costs what it takes to lay out: its characters, and a short one as much as a small stroke.
    if (const auto *text = dynamic_cast<const TextUnit *>(unit))
        return qMax(kOtherUnitPoints, int(text->text().size()));
    return kOtherUnitPoints;
}

int BoardUnits::ownerPoints(int page, const QString &uid) const
{
    return m_shares.value(page).value(uid).points;
}

void BoardUnits::countRemoved(int page, const DrawLayer *unit)
{
    auto it = m_shares.find(page);
    if (it == m_shares.end())
        return;
    auto owner = it->find(unit->ownerId());
    if (owner == it->end())
        return;
    owner->points -= pointsOf(unit);
    if (--owner->units <= 0)
        it->erase(owner);
    if (it->isEmpty())
        m_shares.erase(it);
}

void BoardUnits::forgetSerials(std::vector<quint64> gone)
{
    // A few are looked up one by one; many go in one pass over the list, which also squeezes out its holes.
    if (gone.size() * 32 < m_bySerial.size()) {
        for (const quint64 serial : gone) {
            const auto at = filedAt(serial);
            if (at != m_bySerial.cend())
                forgetFiled(at);
        }
        return;
    }
    std::sort(gone.begin(), gone.end());
    auto next = gone.cbegin();
    const auto kept = std::remove_if(m_bySerial.begin(), m_bySerial.end(), [&](const Filed &filed) {
        while (next != gone.cend() && *next < filed.serial)
            ++next;
        return filed.unit == nullptr || (next != gone.cend() && *next == filed.serial);
    });
    m_bySerial.erase(kept, m_bySerial.end());
    m_holes = 0;
}

std::vector<BoardUnits::Filed>::const_iterator BoardUnits::filedAt(quint64 serial) const
{
    const auto at = std::lower_bound(m_bySerial.cbegin(), m_bySerial.cend(), serial,
        [](const Filed &filed, quint64 wanted) { return filed.serial < wanted; });
    return at != m_bySerial.cend() && at->serial == serial && at->unit != nullptr ? at : m_bySerial.cend();
}

const DrawLayer *BoardUnits::unit(quint64 serial) const
{
    const auto at = filedAt(serial);
    return at == m_bySerial.cend() ? nullptr : at->unit;
}

void BoardUnits::forget(const DrawLayer *unit)
{
    const auto at = filedAt(unit->boardSerial());
    if (at != m_bySerial.cend() && at->unit == unit)
        forgetFiled(at);
}

void BoardUnits::forgetFiled(std::vector<Filed>::const_iterator at)
{
    m_bySerial[std::size_t(at - m_bySerial.cbegin())].unit = nullptr;
    if (++m_holes <= m_bySerial.size() / 2)
        return;
    m_bySerial.erase(
        std::remove_if(m_bySerial.begin(), m_bySerial.end(), [](const Filed &filed) { return filed.unit == nullptr; }),
        m_bySerial.end());
    m_holes = 0;
}

// ---- removals and their memory ----------------------------------------------------------------

void BoardUnits::beginRemoval()
{
    m_lastRemoved.clear();
    m_taking.clear();
}

void BoardUnits::noteRemoved(const DrawLayer *unit, bool remember)
{
    if (m_follower)
        m_gone.append(unit->boardSerial());
    const UnitId id = unit->unitId();
    if (id.isSet() && remember)
        m_taking[unit->ownerId()].append(qMakePair(id.serial, id.serial));
}

void BoardUnits::endRemoval(int page)
{
    // Gathered in paint order, sorted once: a page's paint order need not follow its serials.
    for (auto it = m_taking.begin(); it != m_taking.end(); ++it) {
        SerialRanges taken = SerialRanges::fromUnsorted(std::move(it.value()));
        if (remember(page, it.key(), taken))
            m_removalsGrew = true;
        m_lastRemoved.insert(it.key(), std::move(taken));
    }
    m_taking.clear();
    tellFollower(page);
}

void BoardUnits::tellFollower(int page)
{
    const QVector<quint64> gone = std::exchange(m_gone, {});
    const bool grew = std::exchange(m_removalsGrew, false);
    if (m_follower && (grew || !gone.isEmpty()))
        m_follower(page, gone, grew);
}

bool BoardUnits::remembersPage(int page) const
{
    return page >= 0 && page < (m_pageCount > 0 ? m_pageCount : kMostRemovalPages);
}

void BoardUnits::setPageCount(int pages)
{
    m_pageCount = qMax(0, pages);
    if (m_pageCount > 0)
        forgetPagesFrom(m_pageCount);
}

void BoardUnits::forgetPagesFrom(int first)
{
    auto page = m_removed.lowerBound(first);
    while (page != m_removed.end()) {
        for (auto author = page->cbegin(); author != page->cend(); ++author) {
            const int ranges = author->rangeCount();
            m_removedRanges -= ranges;
            auto tally = m_authorRanges.find(author.key());
            if (tally != m_authorRanges.end() && (*tally -= ranges) <= 0)
                m_authorRanges.erase(tally);
        }
        page = m_removed.erase(page);
    }
}

bool BoardUnits::remember(int page, const QString &author, SerialRanges serials)
{
    if (serials.isEmpty() || author.isEmpty() || !remembersPage(page))
        return false;
    // A new author only within the bound of authors.
    if (!m_authorRanges.contains(author) && m_authorRanges.size() >= kMostRemovalAuthors)
        return false;
    serials.keepNewest(kMostRemovalRanges);
    auto memory = m_removed.find(page);
    const SerialRanges known = memory == m_removed.end() ? SerialRanges() : memory->value(author);
    if (known.coversAll(serials))
        return false;
    if (memory == m_removed.end())
        memory = m_removed.insert(page, AuthorRanges());
    SerialRanges &kept = (*memory)[author];
    const int before = kept.rangeCount();
    // One merge of two sorted lists, however they interleave.
    kept.add(serials);
    const int added = kept.rangeCount() - before;
    m_removedRanges += added;
    int &ranges = m_authorRanges[author];
    ranges += added;
    if (ranges > kMostRemovalRanges)
        forgetOldest(author, kMostRemovalRanges);
    // Past the board's bound, the author who holds the most gives way: a flood forgets its own.
    while (m_removedRanges > kMostRemovedRanges && !m_authorRanges.isEmpty()) {
        auto most = m_authorRanges.cbegin();
        for (auto it = m_authorRanges.cbegin(); it != m_authorRanges.cend(); ++it) {
            if (it.value() > most.value())
                most = it;
        }
        const int before = m_removedRanges;
        forgetOldest(most.key(), most.value() - (m_removedRanges - kMostRemovedRanges));
        if (m_removedRanges == before)
            break;
    }
    return true;
}

void BoardUnits::forgetOldest(const QString &author, int keep)
{
    const auto tally = m_authorRanges.find(author);
    if (tally == m_authorRanges.end())
        return;
    const int excess = tally.value() - qMax(0, keep);
    if (excess <= 0)
        return;
    // The last serial of the excess-th oldest range over every page: that one and all before it go.
    std::vector<quint64> ends;
    ends.reserve(std::size_t(tally.value()));
    for (auto page = m_removed.cbegin(); page != m_removed.cend(); ++page) {
        const auto serials = page->constFind(author);
        if (serials == page->cend())
            continue;
        for (const SerialRanges::Range &range : serials->ranges())
            ends.push_back(range.second);
    }
    int dropped = 0;
    if (!ends.empty()) {
        const auto cut = ends.begin() + std::min<std::ptrdiff_t>(excess, std::ptrdiff_t(ends.size())) - 1;
        std::nth_element(ends.begin(), cut, ends.end());
        const quint64 upTo = *cut;
        for (auto page = m_removed.begin(); page != m_removed.end();) {
            const auto serials = page->find(author);
            if (serials != page->end()) {
                dropped += serials->dropUpTo(upTo);
                serials->squeezeSpare();
                if (serials->isEmpty())
                    page->erase(serials);
            }
            page = page->isEmpty() ? m_removed.erase(page) : std::next(page);
        }
    }
    m_removedRanges -= dropped;
    if ((tally.value() -= dropped) <= 0)
        m_authorRanges.erase(tally);
}

void BoardUnits::rememberRemoved(int page, const AuthorRanges &removed, bool known)
{
    for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
        if (remember(page, it.key(), it.value()))
            m_removalsGrew = true;
    }
    // The page's state is known here from where the removals came: a newcomer is told of it.
    if (known && !removed.isEmpty() && !m_pages.contains(page) && m_removed.contains(page))
        m_emptied.insert(page);
    tellFollower(page);
}

bool BoardUnits::holds(int page, const QString &author, const UnitId &id) const
{
    const OwnerIndex *named = id.isSet() ? ownerIndex(page, author) : nullptr;
    if (!named)
        return false;
    auto at = std::lower_bound(named->cbegin(), named->cend(), id.serial,
        [](const Named &entry, quint64 wanted) { return entry.serial < wanted; });
    for (; at != named->cend() && at->serial == id.serial; ++at) {
        const int part = at->unit->unitId().part;
        if (id.part < 0 || part < 0 || part == id.part)
            return true;
    }
    return false;
}

bool BoardUnits::isRemoved(int page, const QString &author, quint64 serial) const
{
    const auto memory = m_removed.constFind(page);
    if (memory == m_removed.constEnd())
        return false;
    const auto serials = memory->constFind(author);
    return serials != memory->constEnd() && serials->contains(serial);
}

AuthorRanges BoardUnits::heldIds(int page) const
{
    AuthorRanges out;
    const auto pageIndex = m_byOwner.constFind(page);
    if (pageIndex == m_byOwner.constEnd())
        return out;
    for (auto owner = pageIndex->cbegin(); owner != pageIndex->cend(); ++owner) {
        // In ascending order each serial extends the author's last range or starts one after it.
        SerialRanges serials;
        for (const Named &entry : owner.value()) {
            if (entry.serial != 0)
                serials.add(entry.serial);
        }
        if (!serials.isEmpty())
            out.insert(owner.key(), serials);
    }
    return out;
}

void BoardUnits::dropUnit(int page, DrawLayer *unit, bool unindex)
{
    countRemoved(page, unit);
    noteRemoved(unit);
    if (unindex)
        unindexUnit(page, unit);
    delete unit;
}

void BoardUnits::unindexUnits(int page, const QSet<QString> &owners, const std::vector<const DrawLayer *> &going)
{
    // Addresses compared only: the units may be deleted already.
    const auto goes = [&going](const DrawLayer *unit) {
        return std::binary_search(going.cbegin(), going.cend(), unit, std::less<const DrawLayer *>());
    };
    const auto pageIndex = m_byOwner.find(page);
    const auto filedPage = m_filedByOwner.find(page);
    for (const QString &owner : owners) {
        if (pageIndex != m_byOwner.end()) {
            const auto named = pageIndex->find(owner);
            if (named != pageIndex->end()) {
                named->erase(std::remove_if(named->begin(), named->end(),
                                 [&goes](const Named &entry) { return goes(entry.unit); }),
                    named->end());
                if (named->empty())
                    pageIndex->erase(named);
            }
        }
        if (filedPage != m_filedByOwner.end()) {
            const auto filed = filedPage->find(owner);
            if (filed != filedPage->end()) {
                filed->erase(std::remove_if(filed->begin(), filed->end(), goes), filed->end());
                if (filed->empty())
                    filedPage->erase(filed);
            }
        }
    }
    if (pageIndex != m_byOwner.end() && pageIndex->isEmpty())
        m_byOwner.erase(pageIndex);
    if (filedPage != m_filedByOwner.end() && filedPage->isEmpty())
        m_filedByOwner.erase(filedPage);
}

template<typename Take> bool BoardUnits::removeWhere(int page, Take take, QVector<quint64> *removed)
{
    beginRemoval();
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return false;
    QList<DrawLayer *> &units = it.value();
    int kept = 0;
    for (int i = 0; i < units.size(); ++i) {
        DrawLayer *unit = units.at(i);
        if (take(unit)) {
            if (removed)
                removed->append(unit->boardSerial());
            forget(unit);
            dropUnit(page, unit);
        } else {
            units[kept++] = unit;
        }
    }
    const bool any = kept < units.size();
    units.erase(units.begin() + kept, units.end());
    if (units.isEmpty()) {
        pageGone(page);
        m_emptied.insert(page);
    }
    endRemoval(page);
    return any;
}

QList<DrawLayer *> BoardUnits::unitsNamed(int page, const QString &author, const SerialRanges &serials) const
{
    QList<DrawLayer *> out;
    const OwnerIndex *named = serials.isEmpty() ? nullptr : ownerIndex(page, author);
    if (!named)
        return out;
    const auto firstWithId = std::upper_bound(named->cbegin(), named->cend(), quint64(0),
        [](quint64 wanted, const Named &entry) { return wanted < entry.serial; });
    if (std::size_t(serials.rangeCount()) <= named->size()) {
        // Each range looked up among the author's units.
        for (const auto &range : serials.ranges()) {
            auto at = std::lower_bound(firstWithId, named->cend(), range.first,
                [](const Named &entry, quint64 wanted) { return entry.serial < wanted; });
            for (; at != named->cend() && at->serial <= range.second; ++at)
                out.append(at->unit);
        }
        return out;
    }
    // More ranges than units: each of the author's units looked up among them.
    for (auto at = firstWithId; at != named->cend(); ++at) {
        if (serials.contains(at->serial))
            out.append(at->unit);
    }
    return out;
}

QVector<int> BoardUnits::indexesOf(int page, const QList<DrawLayer *> &units) const
{
    QVector<int> out;
    const auto it = m_pages.constFind(page);
    if (units.isEmpty() || it == m_pages.constEnd())
        return out;
    const QList<DrawLayer *> &page_ = it.value();
    if (!m_filedBelow.contains(page) && units.size() > page_.size() / 64) {
        // Many, in a page whose paint order is its filing order: in that order they are met one after another in
        // one walk from the first of them, each unit there compared by its address alone.
        std::vector<std::pair<quint64, const DrawLayer *>> inOrder;
        inOrder.reserve(std::size_t(units.size()));
        for (const DrawLayer *unit : units)
            inOrder.emplace_back(unit->boardSerial(), unit);
        std::sort(inOrder.begin(), inOrder.end());
        inOrder.erase(std::unique(inOrder.begin(), inOrder.end()), inOrder.end());
        auto at = std::lower_bound(page_.cbegin(), page_.cend(), inOrder.front().first,
            [](const DrawLayer *entry, quint64 wanted) { return entry->boardSerial() < wanted; });
        std::size_t next = 0;
        for (; at != page_.cend() && next < inOrder.size(); ++at) {
            if (*at == inOrder[next].second) {
                out.append(int(at - page_.cbegin()));
                ++next;
            }
        }
        return out;
    }
    if (!m_filedBelow.contains(page)) {
        // Every unit went on top when filed: the paint order is the order of the board serials, and each of a few
        // units is found by its own in a few steps.
        for (const DrawLayer *unit : units) {
            const auto at = std::lower_bound(page_.cbegin(), page_.cend(), unit->boardSerial(),
                [](const DrawLayer *entry, quint64 wanted) { return entry->boardSerial() < wanted; });
            if (at != page_.cend() && *at == unit)
                out.append(int(at - page_.cbegin()));
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    std::vector<const DrawLayer *> wanted(units.cbegin(), units.cend());
    std::sort(wanted.begin(), wanted.end(), std::less<const DrawLayer *>());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const QList<DrawLayer *> &list = it.value();
    const auto isWanted = [&wanted](const DrawLayer *unit) {
        return std::binary_search(wanted.cbegin(), wanted.cend(), unit, std::less<const DrawLayer *>());
    };
    // Addresses compared only, from both ends at once (a stroke taken back lies at the end, a member's oldest units
    // at the start): the units in between are not read.
    int down = list.size() - 1;
    int up = 0;
    while (up <= down && out.size() < int(wanted.size())) {
        if (isWanted(list.at(down)))
            out.append(down);
        --down;
        if (up <= down && out.size() < int(wanted.size()) && isWanted(list.at(up)))
            out.append(up);
        ++up;
    }
    std::sort(out.begin(), out.end());
    return out;
}

void BoardUnits::takeUnits(int page, const QList<DrawLayer *> &going, std::vector<quint64> *boardSerials)
{
    const QVector<int> indexes = indexesOf(page, going);
    auto it = m_pages.find(page);
    if (indexes.isEmpty() || it == m_pages.end())
        return;
    QList<DrawLayer *> &units = it.value();
    std::vector<quint64> gone;
    gone.reserve(std::size_t(indexes.size()));
    if (indexes.size() <= int(kLookedUpSerials)) {
        // A few: each taken out where it lies (the list moves its shorter side), the last first.
        for (int k = indexes.size() - 1; k >= 0; --k) {
            DrawLayer *unit = units.takeAt(indexes.at(k));
            gone.push_back(unit->boardSerial());
            dropUnit(page, unit);
        }
    } else {
        // Many: their owners' indexes lose them in one pass each, and the page in one pass from the first that
        // goes; the others keep their order.
        std::vector<const DrawLayer *> dropped;
        dropped.reserve(std::size_t(indexes.size()));
        QSet<QString> owners;
        QString lastOwner;
        for (const int at : indexes) {
            dropped.push_back(units.at(at));
            // A member's units share one copy of her id.
            const QString owner = units.at(at)->ownerId();
            if (owners.isEmpty() || lastOwner.constData() != owner.constData()) {
                owners.insert(owner);
                lastOwner = owner;
            }
        }
        std::sort(dropped.begin(), dropped.end(), std::less<const DrawLayer *>());
        unindexUnits(page, owners, dropped);
        int kept = indexes.first();
        int next = 0;
        for (int i = indexes.first(); i < units.size(); ++i) {
            DrawLayer *unit = units.at(i);
            if (next < indexes.size() && indexes.at(next) == i) {
                ++next;
                gone.push_back(unit->boardSerial());
                dropUnit(page, unit, false);
            } else {
                units[kept++] = unit;
            }
        }
        units.erase(units.begin() + kept, units.end());
    }
    if (boardSerials)
        *boardSerials = gone;
    forgetSerials(std::move(gone));
    if (units.isEmpty()) {
        pageGone(page);
        m_emptied.insert(page);
    }
}

bool BoardUnits::removeIds(int page, const QString &author, const SerialRanges &serials)
{
    beginRemoval();
    const QList<DrawLayer *> named = unitsNamed(page, author, serials);
    if (named.isEmpty() || !m_pages.contains(page))
        return false;
    takeUnits(page, named);
    endRemoval(page);
    return true;
}

bool BoardUnits::dropRemoved(int page, bool withoutId, QVector<quint64> *dropped)
{
    return removeWhere(
        page,
        [&](const DrawLayer *unit) {
            const UnitId id = unit->unitId();
            return id.isSet() ? isRemoved(page, unit->ownerId(), id.serial) : withoutId;
        },
        dropped);
}

QList<const DrawLayer *> BoardUnits::unitsBeyond(int page, const QString &author, const SerialRanges &serials) const
{
    QList<DrawLayer *> found;
    if (const OwnerIndex *named = ownerIndex(page, author)) {
        for (const Named &entry : *named) {
            if (entry.serial != 0 && !serials.contains(entry.serial) && !isRemoved(page, author, entry.serial))
                found.append(entry.unit);
        }
    }
    // In paint order.
    QList<const DrawLayer *> out;
    const QList<DrawLayer *> &units = m_pages.value(page);
    for (const int index : indexesOf(page, found))
        out.append(units.at(index));
    return out;
}

QList<int> BoardUnits::heldPages() const
{
    QList<int> pages = m_pages.keys();
    for (const int page : m_emptied) {
        if (!m_pages.contains(page))
            pages.append(page);
    }
    // A page known only by what members removed there of units this board never held: a member who holds those units
    // learns they went only from that page's manifest. One member's removals alone (a flood of invented pages and
    // serials among them) do not make a page the board knows.
    for (auto removed = m_removed.cbegin(); removed != m_removed.cend(); ++removed) {
        if (!m_pages.contains(removed.key()) && !m_emptied.contains(removed.key()) && removed->size() >= 2)
            pages.append(removed.key());
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

quint64 BoardUnits::serialOf(const DrawLayer *unit) const
{
    // A unit of another list, or one not filed, has none here.
    return unit != nullptr && this->unit(unit->boardSerial()) == unit ? unit->boardSerial() : 0;
}

QVector<quint64> BoardUnits::serials(int page) const
{
    QVector<quint64> out;
    const auto it = m_pages.constFind(page);
    if (it == m_pages.constEnd())
        return out;
    out.reserve(it->size());
    for (const DrawLayer *unit : *it)
        out.append(unit->boardSerial());
    return out;
}

QVector<quint64> BoardUnits::lastStrokeSerials(const QString &uid, int page) const
{
    QVector<quint64> out;
    for (const DrawLayer *unit : lastStroke(uid, page))
        out.append(unit->boardSerial());
    return out;
}

void BoardUnits::deleteUnits(QList<DrawLayer *> &units)
{
    qDeleteAll(units);
    units.clear();
}

void BoardUnits::deleteUserUnits(QList<DrawLayer *> &units, const QString &uid)
{
    // One pass that keeps the others' units in order: taking units out one by one moves the rest
    // each time.
    int kept = 0;
    for (int i = 0; i < units.size(); ++i) {
        DrawLayer *unit = units.at(i);
        if (unit->ownerId() == uid)
            delete unit;
        else
            units[kept++] = unit;
    }
    units.erase(units.begin() + kept, units.end());
}

bool BoardUnits::clearPage(int page, bool remember)
{
    beginRemoval();
    // Erased, the page is known to be empty, whether it held units here or not.
    if (page >= 0)
        m_emptied.insert(page);
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return false;
    std::vector<quint64> gone;
    gone.reserve(std::size_t(it->size()));
    for (const DrawLayer *unit : qAsConst(it.value())) {
        noteRemoved(unit, remember);
        gone.push_back(unit->boardSerial());
    }
    deleteUnits(it.value());
    forgetSerials(std::move(gone));
    pageGone(page);
    endRemoval(page);
    return true;
}

bool BoardUnits::clearUserUnits(const QString &uid, int page)
{
    beginRemoval();
    // A member with nothing on the page costs nothing, however full the page.
    if (!m_pages.contains(page) || !hasUnitsOf(page, uid))
        return false;
    // Her units are found from the page's end, the others' unread; they go in one pass that keeps the others' order.
    takeUnits(page, unitsOf(page, uid));
    endRemoval(page);
    return true;
}

bool BoardUnits::findLastStroke(const QList<const DrawLayer *> &units, const QString &uid, int *first, int *last)
{
    return lastStrokeRange(units, uid, first, last);
}

bool BoardUnits::removeLastStroke(const QString &uid, int page)
{
    beginRemoval();
    auto it = m_pages.find(page);
    if (it == m_pages.end() || !hasUnitsOf(page, uid))
        return false;
    QList<DrawLayer *> &units = it.value();
    const int last = lastIndexOf(page, uid);
    if (last < 0)
        return false;
    const int first = strokeStart(units, uid, last);
    for (int i = last; i >= first; --i) {
        DrawLayer *unit = units.takeAt(i);
        forget(unit);
        dropUnit(page, unit);
    }
    endRemoval(page);
    return true;
}

QList<DrawLayer *> BoardUnits::lastStroke(const QString &uid, int page) const
{
    const auto it = m_pages.constFind(page);
    const int last = it == m_pages.constEnd() ? -1 : lastIndexOf(page, uid);
    if (last < 0)
        return {};
    const int first = strokeStart(it.value(), uid, last);
    return it.value().mid(first, last - first + 1);
}

void BoardUnits::clear()
{
    for (auto &units : m_pages)
        deleteUnits(units);
    m_pages.clear();
    m_shares.clear();
    m_ownerIds.clear();
    m_emptied.clear();
    m_bySerial.clear();
    m_holes = 0;
    m_byOwner.clear();
    m_filedByOwner.clear();
    m_filedBelow.clear();
    m_removed.clear();
    m_authorRanges.clear();
    m_removedRanges = 0;
    m_lastRemoved.clear();
    m_taking.clear();
}
