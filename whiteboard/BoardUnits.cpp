#include "whiteboard/BoardUnits.h"

#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <algorithm>
#include <utility>

namespace {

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
    // Only the same owner's segments belong to the stroke, so another member's stroke that starts
    // where this one ends stays.
    auto chained = [&uid](const DrawLayer *earlier, const DrawLayer *later) {
        const auto *a = dynamic_cast<const DrawUnit *>(earlier);
        const auto *b = dynamic_cast<const DrawUnit *>(later);
        return a && b && earlier->ownerId() == uid && !a->points().isEmpty() && !b->points().isEmpty()
            && a->points().last() == b->points().first();
    };
    *first = *last;
    while (*first > 0 && chained(units.at(*first - 1), units.at(*first)))
        --*first;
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
    units.insert(index < 0 || index > units.size() ? units.size() : index, unit);
    m_emptied.remove(page);
    unit->setBoardSerial(++m_lastSerial);
    m_bySerial.push_back({m_lastSerial, unit});
    m_points[page][*owner] += pointsOf(unit);
    indexId(page, unit);
    return true;
}

void BoardUnits::indexId(int page, DrawLayer *unit)
{
    const quint64 serial = unit->unitId().serial;
    if (serial == 0)
        return;
    std::vector<Named> &named = m_ids[page];
    const auto at = std::upper_bound(
        named.begin(), named.end(), serial, [](quint64 wanted, const Named &entry) { return wanted < entry.serial; });
    named.insert(at, {serial, unit});
}

void BoardUnits::unindexId(int page, const DrawLayer *unit)
{
    const quint64 serial = unit->unitId().serial;
    const auto pageIds = m_ids.find(page);
    if (serial == 0 || pageIds == m_ids.end())
        return;
    std::vector<Named> &named = pageIds.value();
    auto at = std::lower_bound(
        named.begin(), named.end(), serial, [](const Named &entry, quint64 wanted) { return entry.serial < wanted; });
    for (; at != named.end() && at->serial == serial; ++at) {
        if (at->unit == unit) {
            named.erase(at);
            break;
        }
    }
    if (named.empty())
        m_ids.erase(pageIds);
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
    return m_points.value(page).value(uid);
}

void BoardUnits::countRemoved(int page, const DrawLayer *unit)
{
    auto it = m_points.find(page);
    if (it == m_points.end())
        return;
    auto owner = it->find(unit->ownerId());
    if (owner == it->end())
        return;
    *owner -= pointsOf(unit);
    if (*owner <= 0)
        it->erase(owner);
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

void BoardUnits::noteRemoved(int page, const DrawLayer *unit, bool remember)
{
    if (m_follower)
        m_gone.append(unit->boardSerial());
    const UnitId id = unit->unitId();
    if (!id.isSet() || !remember)
        return;
    m_lastRemoved[unit->ownerId()].add(id.serial);
    if (SerialRanges *memory = removalMemory(page, unit->ownerId())) {
        m_removalsGrew = m_removalsGrew || !memory->contains(id.serial);
        memory->add(id.serial);
        memory->keepNewest(kMostRemovalRanges);
    }
}

void BoardUnits::tellFollower(int page)
{
    const QVector<quint64> gone = std::exchange(m_gone, {});
    const bool grew = std::exchange(m_removalsGrew, false);
    if (m_follower && (grew || !gone.isEmpty()))
        m_follower(page, gone, grew);
}

SerialRanges *BoardUnits::removalMemory(int page, const QString &author)
{
    if (page < 0)
        return nullptr;
    // A flood of removals naming pages or authors without end is remembered up to the bounds, not past them.
    auto memory = m_removed.find(page);
    if (memory == m_removed.end()) {
        if (m_removed.size() >= kMostRemovalPages)
            return nullptr;
        memory = m_removed.insert(page, AuthorRanges());
    }
    auto serials = memory->find(author);
    if (serials == memory->end()) {
        if (memory->size() >= kMostRemovalAuthors)
            return nullptr;
        serials = memory->insert(author, SerialRanges());
    }
    return &serials.value();
}

void BoardUnits::rememberRemoved(int page, const AuthorRanges &removed)
{
    for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
        if (SerialRanges *memory = it.value().isEmpty() ? nullptr : removalMemory(page, it.key())) {
            m_removalsGrew = m_removalsGrew || !it.value().without(*memory).isEmpty();
            memory->add(it.value());
            memory->keepNewest(kMostRemovalRanges);
        }
    }
    tellFollower(page);
}

bool BoardUnits::holds(int page, const QString &author, const UnitId &id) const
{
    const auto pageIds = m_ids.constFind(page);
    if (!id.isSet() || pageIds == m_ids.constEnd())
        return false;
    const std::vector<Named> &named = pageIds.value();
    auto at = std::lower_bound(named.cbegin(), named.cend(), id.serial,
        [](const Named &entry, quint64 wanted) { return entry.serial < wanted; });
    for (; at != named.cend() && at->serial == id.serial; ++at) {
        const int part = at->unit->unitId().part;
        if (at->unit->ownerId() == author && (id.part < 0 || part < 0 || part == id.part))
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
    const auto pageIds = m_ids.constFind(page);
    if (pageIds == m_ids.constEnd())
        return out;
    // In ascending order each serial extends an author's last range or starts one after it.
    for (const Named &entry : pageIds.value())
        out[entry.unit->ownerId()].add(entry.serial);
    return out;
}

template<typename Take> bool BoardUnits::removeWhere(int page, Take take, QVector<quint64> *removed)
{
    m_lastRemoved.clear();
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
            countRemoved(page, unit);
            noteRemoved(page, unit);
            unindexId(page, unit);
            forget(unit);
            delete unit;
        } else {
            units[kept++] = unit;
        }
    }
    const bool any = kept < units.size();
    units.erase(units.begin() + kept, units.end());
    if (units.isEmpty()) {
        m_pages.erase(it);
        m_points.remove(page);
        m_emptied.insert(page);
    }
    tellFollower(page);
    return any;
}

QList<DrawLayer *> BoardUnits::unitsNamed(int page, const QString &author, const SerialRanges &serials) const
{
    QList<DrawLayer *> out;
    quint64 named = 0;
    for (const auto &range : serials.ranges()) {
        named += range.second - range.first + 1;
        if (named > kLookedUpSerials)
            break;
    }
    if (named <= kLookedUpSerials) {
        const auto pageIds = m_ids.constFind(page);
        if (pageIds == m_ids.constEnd())
            return out;
        const std::vector<Named> &index = pageIds.value();
        for (const auto &range : serials.ranges()) {
            auto at = std::lower_bound(index.cbegin(), index.cend(), range.first,
                [](const Named &entry, quint64 wanted) { return entry.serial < wanted; });
            for (; at != index.cend() && at->serial <= range.second; ++at) {
                if (at->unit->ownerId() == author)
                    out.append(at->unit);
            }
        }
        return out;
    }
    for (DrawLayer *unit : m_pages.value(page)) {
        if (unit->unitId().isSet() && unit->ownerId() == author && serials.contains(unit->unitId().serial))
            out.append(unit);
    }
    return out;
}

bool BoardUnits::removeIds(int page, const QString &author, const SerialRanges &serials)
{
    m_lastRemoved.clear();
    const QList<DrawLayer *> named = unitsNamed(page, author, serials);
    auto it = m_pages.find(page);
    if (named.isEmpty() || it == m_pages.end())
        return false;
    QList<DrawLayer *> &units = it.value();
    for (DrawLayer *unit : named) {
        // A stroke taken back lies near the end of the paint order.
        const int at = int(units.lastIndexOf(unit));
        if (at < 0)
            continue;
        units.removeAt(at);
        countRemoved(page, unit);
        noteRemoved(page, unit);
        unindexId(page, unit);
        forget(unit);
        delete unit;
    }
    if (units.isEmpty()) {
        m_pages.erase(it);
        m_points.remove(page);
        m_emptied.insert(page);
    }
    tellFollower(page);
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
    QList<const DrawLayer *> out;
    for (const DrawLayer *unit : m_pages.value(page)) {
        const UnitId id = unit->unitId();
        if (id.isSet() && unit->ownerId() == author && !serials.contains(id.serial)
            && !isRemoved(page, author, id.serial))
            out.append(unit);
    }
    return out;
}

QList<int> BoardUnits::heldPages() const
{
    QList<int> pages = m_pages.keys();
    for (const int page : m_emptied) {
        if (!m_pages.contains(page))
            pages.append(page);
    }
    // A page known only by what the class removed from it (its units all went before the board was filled again from
    // a kept one, or a removal named units this board never got): a member who holds those units learns they went
    // only from that page's manifest.
    for (auto removed = m_removed.cbegin(); removed != m_removed.cend(); ++removed) {
        if (!m_pages.contains(removed.key()) && !m_emptied.contains(removed.key()))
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
    // Erased, the page is known to be empty, whether it held units here or not.
    if (page >= 0)
        m_emptied.insert(page);
    m_lastRemoved.clear();
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return false;
    for (const DrawLayer *unit : qAsConst(it.value())) {
        noteRemoved(page, unit, remember);
        forget(unit);
    }
    deleteUnits(it.value());
    m_pages.erase(it);
    m_points.remove(page);
    m_ids.remove(page);
    tellFollower(page);
    return true;
}

bool BoardUnits::clearUserUnits(const QString &uid, int page)
{
    m_lastRemoved.clear();
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return false;
    const auto pageIds = m_ids.find(page);
    if (pageIds != m_ids.end()) {
        std::vector<Named> &named = pageIds.value();
        named.erase(std::remove_if(named.begin(), named.end(),
                        [&uid](const Named &entry) { return entry.unit->ownerId() == uid; }),
            named.end());
        if (named.empty())
            m_ids.erase(pageIds);
    }
    // One pass over the page's units (each a visit to memory far apart at a full page): the member's go, their
    // serials noted, the others keep their order.
    std::vector<quint64> gone;
    QList<DrawLayer *> &units = it.value();
    int kept = 0;
    for (int i = 0; i < units.size(); ++i) {
        DrawLayer *unit = units.at(i);
        if (unit->ownerId() == uid) {
            gone.push_back(unit->boardSerial());
            noteRemoved(page, unit);
            delete unit;
        } else {
            units[kept++] = unit;
        }
    }
    units.erase(units.begin() + kept, units.end());
    forgetSerials(std::move(gone));
    if (it.value().isEmpty()) {
        m_pages.erase(it);
        m_emptied.insert(page);
    }
    if (m_points.contains(page))
        m_points[page].remove(uid);
    tellFollower(page);
    return true;
}

bool BoardUnits::findLastStroke(const QList<const DrawLayer *> &units, const QString &uid, int *first, int *last)
{
    return lastStrokeRange(units, uid, first, last);
}

bool BoardUnits::removeLastStroke(const QString &uid, int page)
{
    m_lastRemoved.clear();
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return false;
    QList<DrawLayer *> &units = it.value();
    int first = 0;
    int last = 0;
    if (!lastStrokeRange(units, uid, &first, &last))
        return false;
    for (int i = last; i >= first; --i) {
        DrawLayer *unit = units.takeAt(i);
        countRemoved(page, unit);
        noteRemoved(page, unit);
        unindexId(page, unit);
        forget(unit);
        delete unit;
    }
    tellFollower(page);
    return true;
}

QList<DrawLayer *> BoardUnits::lastStroke(const QString &uid, int page) const
{
    const auto it = m_pages.constFind(page);
    if (it == m_pages.constEnd())
        return {};
    int first = 0;
    int last = 0;
    if (!lastStrokeRange(it.value(), uid, &first, &last))
        return {};
    return it.value().mid(first, last - first + 1);
}

void BoardUnits::clear()
{
    for (auto &units : m_pages)
        deleteUnits(units);
    m_pages.clear();
    m_points.clear();
    m_ownerIds.clear();
    m_emptied.clear();
    m_bySerial.clear();
    m_holes = 0;
    m_ids.clear();
    m_removed.clear();
    m_lastRemoved.clear();
}
