// The drawing units of a board's pages: owned, in paint order, with the list rules every board shares
// (erase a page, erase one member's units, take back a member's last stroke).
#pragma once

#include "whiteboard/BoardManifest.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class DrawLayer;

class BoardUnits
{
public:
    BoardUnits() = default;
    ~BoardUnits();
    BoardUnits(const BoardUnits &) = delete;
    BoardUnits &operator=(const BoardUnits &) = delete;

    // Takes the unit; a null unit is ignored (false). A finished unit is kept at its size: its points
    // without spare room, its owner's id shared with the member's other units.
    bool add(int page, DrawLayer *unit);
    // As add(), at the index in the page's paint order (past the end, or negative: at the end).
    bool insert(int page, int index, DrawLayer *unit);
    // Each returns whether the page had an entry to change. The units an erase of the page takes are remembered as
    // removed unless remember is false.
    bool clearPage(int page, bool remember = true);
    bool clearUserUnits(const QString &uid, int page);
    // The member's last unit and the units of the same member it continues (a stroke received as
    // segments joins end to start); false when the member has nothing on the page.
    bool removeLastStroke(const QString &uid, int page);
    // The units removeLastStroke() would take, in paint order.
    QList<DrawLayer *> lastStroke(const QString &uid, int page) const;
    void clear();

    // The units of a page in paint order; empty when the page has none.
    QList<DrawLayer *> units(int page) const { return m_pages.value(page); }
    bool contains(int page) const { return m_pages.contains(page); }
    // The pages this board knows the state of, ascending: those with units, those it saw emptied (an erase of the
    // page, or of the last member's units there) and those it remembers removals of, since the board was last
    // cleared. Another page is unknown here, not known to be empty.
    QList<int> heldPages() const;

    // Each unit filed gets a serial that no other unit of this list ever gets, so a unit can be looked up later
    // without holding a pointer that its removal would leave dangling.
    QVector<quint64> serials(int page) const;
    // The unit of the serial while it is filed; null once it was removed.
    const DrawLayer *unit(quint64 serial) const;
    quint64 serialOf(const DrawLayer *unit) const;
    // The serials of the units removeLastStroke() would take, in paint order.
    QVector<quint64> lastStrokeSerials(const QString &uid, int page) const;
    // The index range [first, last] of the member's last stroke in units; false when there is none.
    static bool findLastStroke(const QList<const DrawLayer *> &units, const QString &uid, int *first, int *last);
    // The points the member's units on the page hold now, a text counted by its characters (at least
    // kOtherUnitPoints), a unit sent in another form by what was sent: what a sender may fill a page with is
    // bounded by it.
    int ownerPoints(int page, const QString &uid) const;
    static int pointsOf(const DrawLayer *unit);
    static constexpr int kOtherUnitPoints = 50;

    static void deleteUnits(QList<DrawLayer *> &units);
    static void deleteUserUnits(QList<DrawLayer *> &units, const QString &uid);

    // ---- the units' ids and what the class removed ----

    // Pages whose removals are remembered at once, and authors per page; past them new ones are not remembered.
    static constexpr int kMostRemovalPages = 1024;
    static constexpr int kMostRemovalAuthors = 256;
    // Ranges of one author's serials remembered for a page; past them the oldest are forgotten.
    static constexpr int kMostRemovalRanges = 4096;
    // Serials named at most this many are looked up one by one; more are found in one pass over the page.
    static constexpr quint64 kLookedUpSerials = 64;

    // Whether the page holds the unit of the author and id: the same part of a stroke, or the whole unit whose
    // part it is, or for a whole unit any part of it.
    bool holds(int page, const QString &author, const UnitId &id) const;
    // Whether the class removed the author's unit of that serial from the page, as far as this board knows.
    bool isRemoved(int page, const QString &author, quint64 serial) const;
    // The serials of the units of the page that have an id, by author.
    AuthorRanges heldIds(int page) const;
    // What was removed from the page, by author: every unit with an id this board took away there, and what it
    // was told the class removed.
    AuthorRanges removedIds(int page) const { return m_removed.value(page); }
    void rememberRemoved(int page, const AuthorRanges &removed);
    // The ids the last removal (clearPage(), clearUserUnits(), removeLastStroke(), removeIds(), dropRemoved()) took,
    // by author.
    const AuthorRanges &lastRemoved() const { return m_lastRemoved; }
    // The author's units of the page whose serials are among those given: a few serials (an undo's) are looked up,
    // so taking back a stroke costs what the stroke costs, however full the page; more are found in one pass.
    QList<DrawLayer *> unitsNamed(int page, const QString &author, const SerialRanges &serials) const;
    // Takes away the author's units of the page whose serials are among those given; whether any went.
    bool removeIds(int page, const QString &author, const SerialRanges &serials);
    // Takes away the page's units that the class removed and, when withoutId, those that have no id; whether any
    // went. The serials of those that went are added to dropped when given.
    bool dropRemoved(int page, bool withoutId, QVector<quint64> *dropped = nullptr);
    // The author's units of the page with an id whose serial is not among those given and was not removed, in
    // paint order.
    QList<const DrawLayer *> unitsBeyond(int page, const QString &author, const SerialRanges &serials) const;

    // ---- who follows what leaves the board ----

    // Told at the end of each change that took units away from a page or added to what the class removed there as
    // this board knows it: the serials of the units that went (as serials() gave them; empty when none did), and
    // whether that memory of removals grew. One follower (the board's catch-up); clear() tells nobody.
    using Follower = std::function<void(int page, const QVector<quint64> &gone, bool removalsGrew)>;
    void setFollower(Follower follower) { m_follower = std::move(follower); }

private:
    // A unit with an id, as the page's index of ids holds it (ascending serials; the author is the unit's).
    struct Named
    {
        quint64 serial;
        DrawLayer *unit;
    };
    void indexId(int page, DrawLayer *unit);
    void unindexId(int page, const DrawLayer *unit);
    // Takes the units of the page for which take() holds away, in one pass keeping the others' order.
    template<typename Take> bool removeWhere(int page, Take take, QVector<quint64> *removed = nullptr);
    void noteRemoved(int page, const DrawLayer *unit, bool remember = true);
    // The author's removals remembered for the page, made when within the bounds; null past them.
    SerialRanges *removalMemory(int page, const QString &author);
    void countRemoved(int page, const DrawLayer *unit);
    // Tells the follower what the change to the page took away and whether the page's memory of removals grew.
    void tellFollower(int page);
    // Drops the serial of a unit about to be deleted.
    void forget(const DrawLayer *unit);

    QMap<int, QList<DrawLayer *>> m_pages;
    // Per page, the points of each member's units there.
    QMap<int, QHash<QString, int>> m_points;
    QSet<QString> m_ownerIds; // one copy per member who drew
    // Pages emptied here, which hold no entry in m_pages any more.
    QSet<int> m_emptied;
    // The filed units by serial, ascending: serials are handed out in increasing order, so filing appends. A
    // removed unit leaves a hole (null) until the holes outnumber the units, when they are squeezed out. The unit
    // keeps its own serial. (A hash table each way cost every unit two nodes, and an erase of many units two
    // lookups in tables far larger than the caches for each.)
    struct Filed
    {
        quint64 serial;
        DrawLayer *unit;
    };
    std::vector<Filed> m_bySerial;
    std::size_t m_holes = 0;
    std::vector<Filed>::const_iterator filedAt(quint64 serial) const;
    void forgetFiled(std::vector<Filed>::const_iterator at);
    // Drops the serials of units deleted or about to be, any number at once; reads none of the units.
    void forgetSerials(std::vector<quint64> gone);
    quint64 m_lastSerial = 0;
    // Per page, the units that have an id by their serial, ascending: serials follow the wall clock whoever drew, so
    // a unit arriving is filed near the end. No node a unit: a class holds hundreds of thousands.
    QMap<int, std::vector<Named>> m_ids;
    QMap<int, AuthorRanges> m_removed;
    AuthorRanges m_lastRemoved;
    Follower m_follower;
    // What the change under way took away and whether it added to a page's memory of removals, for the follower.
    QVector<quint64> m_gone;
    bool m_removalsGrew = false;
};
