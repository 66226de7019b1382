#include "whiteboard/BoardUnits.h"

#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"

#include <algorithm>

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
    m_serialOf.insert(unit, ++m_lastSerial);
    m_bySerial.insert(m_lastSerial, unit);
    m_points[page][*owner] += pointsOf(unit);
    indexId(page, unit);
    return true;
}

void BoardUnits::indexId(int page, DrawLayer *unit)
{
    if (unit->unitId().isSet())
        m_ids[page][IdKey {unit->ownerId(), unit->unitId().serial}].append(unit);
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

void BoardUnits::forget(int page, const DrawLayer *unit)
{
    m_bySerial.remove(m_serialOf.take(unit));
    if (!unit->unitId().isSet())
        return;
    const auto pageIds = m_ids.find(page);
    if (pageIds == m_ids.end())
        return;
    const auto units = pageIds->find(IdKey {unit->ownerId(), unit->unitId().serial});
    if (units == pageIds->end())
        return;
    units->removeOne(const_cast<DrawLayer *>(unit));
    if (units->isEmpty())
        pageIds->erase(units);
    if (pageIds->isEmpty())
        m_ids.erase(pageIds);
}

void BoardUnits::noteRemoved(int page, const DrawLayer *unit)
{
    const UnitId id = unit->unitId();
    if (!id.isSet())
        return;
    m_lastRemoved[unit->ownerId()].add(id.serial);
    if (SerialRanges *memory = removalMemory(page, unit->ownerId())) {
        memory->add(id.serial);
        memory->keepNewest(kMostRemovalRanges);
    }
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
            memory->add(it.value());
            memory->keepNewest(kMostRemovalRanges);
        }
    }
}

bool BoardUnits::holds(int page, const QString &author, const UnitId &id) const
{
    if (!id.isSet())
        return false;
    const auto pageIds = m_ids.constFind(page);
    if (pageIds == m_ids.constEnd())
        return false;
    const auto units = pageIds->constFind(IdKey {author, id.serial});
    if (units == pageIds->constEnd())
        return false;
    return std::any_of(units->cbegin(), units->cend(), [&id](const DrawLayer *unit) {
        const int part = unit->unitId().part;
        return id.part < 0 || part < 0 || part == id.part;
    });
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
    // In ascending order each serial extends the last range or starts one after it.
    QHash<QString, QVector<quint64>> serials;
    for (auto it = pageIds->cbegin(); it != pageIds->cend(); ++it)
        serials[it.key().author].append(it.key().serial);
    for (auto it = serials.begin(); it != serials.end(); ++it) {
        std::sort(it->begin(), it->end());
        SerialRanges &ranges = out[it.key()];
        for (const quint64 serial : qAsConst(it.value()))
            ranges.add(serial);
    }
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
                removed->append(m_serialOf.value(unit));
            countRemoved(page, unit);
            noteRemoved(page, unit);
            forget(page, unit);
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
        for (const auto &range : serials.ranges()) {
            for (quint64 serial = range.first; serial <= range.second; ++serial) {
                for (DrawLayer *unit : pageIds->value(IdKey {author, serial}))
                    out.append(unit);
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
        forget(page, unit);
        delete unit;
    }
    if (units.isEmpty()) {
        m_pages.erase(it);
        m_points.remove(page);
        m_emptied.insert(page);
    }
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
    std::sort(pages.begin(), pages.end());
    return pages;
}

QVector<quint64> BoardUnits::serials(int page) const
{
    QVector<quint64> out;
    const auto it = m_pages.constFind(page);
    if (it == m_pages.constEnd())
        return out;
    out.reserve(it->size());
    for (const DrawLayer *unit : *it)
        out.append(m_serialOf.value(unit));
    return out;
}

QVector<quint64> BoardUnits::lastStrokeSerials(const QString &uid, int page) const
{
    QVector<quint64> out;
    for (const DrawLayer *unit : lastStroke(uid, page))
        out.append(m_serialOf.value(unit));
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

bool BoardUnits::clearPage(int page)
{
    // Erased, the page is known to be empty, whether it held units here or not.
    if (page >= 0)
        m_emptied.insert(page);
    m_lastRemoved.clear();
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return false;
    for (const DrawLayer *unit : qAsConst(it.value())) {
        noteRemoved(page, unit);
        forget(page, unit);
    }
    deleteUnits(it.value());
    m_pages.erase(it);
    m_points.remove(page);
    return true;
}

bool BoardUnits::clearUserUnits(const QString &uid, int page)
{
    m_lastRemoved.clear();
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return false;
    for (const DrawLayer *unit : qAsConst(it.value())) {
        if (unit->ownerId() == uid) {
            noteRemoved(page, unit);
            forget(page, unit);
        }
    }
    deleteUserUnits(it.value(), uid);
    if (it.value().isEmpty()) {
        m_pages.erase(it);
        m_emptied.insert(page);
    }
    if (m_points.contains(page))
        m_points[page].remove(uid);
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
        forget(page, unit);
        delete unit;
    }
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
    m_serialOf.clear();
    m_bySerial.clear();
    m_ids.clear();
    m_removed.clear();
    m_lastRemoved.clear();
}
