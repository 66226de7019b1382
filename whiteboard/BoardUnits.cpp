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
    unit->setBoardSerial(++m_lastSerial);
    m_bySerial.push_back({m_lastSerial, unit});
    m_points[page][*owner] += pointsOf(unit);
    return true;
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

bool BoardUnits::clearPage(int page)
{
    // Erased, the page is known to be empty, whether it held units here or not.
    if (page >= 0)
        m_emptied.insert(page);
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return false;
    for (const DrawLayer *unit : qAsConst(it.value()))
        forget(unit);
    deleteUnits(it.value());
    m_pages.erase(it);
    m_points.remove(page);
    return true;
}

bool BoardUnits::clearUserUnits(const QString &uid, int page)
{
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return false;
    // One pass over the page's units (each a visit to memory far apart at a full page): the member's go, their
    // serials noted, the others keep their order.
    std::vector<quint64> gone;
    QList<DrawLayer *> &units = it.value();
    int kept = 0;
    for (int i = 0; i < units.size(); ++i) {
        DrawLayer *unit = units.at(i);
        if (unit->ownerId() == uid) {
            gone.push_back(unit->boardSerial());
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
    return true;
}

bool BoardUnits::findLastStroke(const QList<const DrawLayer *> &units, const QString &uid, int *first, int *last)
{
    return lastStrokeRange(units, uid, first, last);
}

bool BoardUnits::removeLastStroke(const QString &uid, int page)
{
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
        forget(unit);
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
    m_bySerial.clear();
    m_holes = 0;
}
