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

    // The memory of what the class removed is bounded per board whatever members send: at most kMostRemovalRanges
    // ranges of one author (over every page), kMostRemovedRanges in all, of at most kMostRemovalAuthors authors, on
    // pages the material has (see setPageCount()). Past an author's bound her oldest (lowest) serials are forgotten;
    // past the board's, those of the author who holds the most. So a flood forgets only its sender's own.
    static constexpr int kMostRemovalPages = 1024;
    static constexpr int kMostRemovalAuthors = 256;
    static constexpr int kMostRemovalRanges = 16384;
    static constexpr int kMostRemovedRanges = 65536;
    // What one removal may name: past it the oldest of what it names are passed over.
    static constexpr int kMostNamedRanges = BoardManifest::kMostNamedRanges;
    // Units taken at most this many at once go one by one where they lie; more in one pass over the page.
    static constexpr quint64 kLookedUpSerials = 64;

    // The pages of the material (0: not known yet): removals are remembered only there, and while it is not known
    // only on the first kMostRemovalPages pages. What is remembered of pages past a count set is forgotten.
    void setPageCount(int pages);
    int pageCount() const { return m_pageCount; }

    // Whether the page holds the unit of the author and id: the same part of a stroke, or the whole unit whose
    // part it is, or for a whole unit any part of it.
    bool holds(int page, const QString &author, const UnitId &id) const;
    // Whether the page holds any unit of the member.
    bool hasUnitsOf(int page, const QString &uid) const;
    // Whether the class removed the author's unit of that serial from the page, as far as this board knows.
    bool isRemoved(int page, const QString &author, quint64 serial) const;
    // The serials of the units of the page that have an id, by author.
    AuthorRanges heldIds(int page) const;
    // What was removed from the page, by author: every unit with an id this board took away there, and what it
    // was told the class removed.
    AuthorRanges removedIds(int page) const { return m_removed.value(page); }
    // Adds to what the class removed from the page, within the bounds. known: the page's state is known to this
    // board from where the removals come (its own kept board, the class's teacher); a page known only by members'
    // removals of units this board never held is not one the board knows (heldPages()).
    void rememberRemoved(int page, const AuthorRanges &removed, bool known = true);
    // Ranges remembered in all, and of one author.
    int removedRangeCount() const { return m_removedRanges; }
    int removedRangeCount(const QString &author) const { return m_authorRanges.value(author); }
    // The ids the last removal (clearPage(), clearUserUnits(), removeLastStroke(), removeIds(), dropRemoved()) took,
    // by author.
    const AuthorRanges &lastRemoved() const { return m_lastRemoved; }
    // The author's units of the page whose serials are among those given, in ascending serials: looked up among the
    // author's units alone, so what it costs is what she has there and what is named, however full the page.
    QList<DrawLayer *> unitsNamed(int page, const QString &author, const SerialRanges &serials) const;
    // The indexes of those units in the page's paint order, ascending; found from the page's end, where what is
    // taken back lies, without reading the other units.
    QVector<int> indexesOf(int page, const QList<DrawLayer *> &units) const;
    // Takes away the author's units of the page whose serials are among those given; whether any went.
    bool removeIds(int page, const QString &author, const SerialRanges &serials);
    // Takes away the page's units that the class removed and, when withoutId, those that have no id; whether any
    // went. The serials of those that went are added to dropped when given.
    bool dropRemoved(int page, bool withoutId, QVector<quint64> *dropped = nullptr);
    // The author's units of the page with an id whose serial is not among those given and was not removed, in
    // paint order.
    QList<const DrawLayer *> unitsBeyond(int page, const QString &author, const SerialRanges &serials) const;
    // The member's units of the page, in ascending serials (those without an id first).
    QList<DrawLayer *> unitsOf(int page, const QString &uid) const;

    // ---- who follows what leaves the board ----

    // Told at the end of each change that took units away from a page or added to what the class removed there as
    // this board knows it: the serials of the units that went (as serials() gave them; empty when none did), and
    // whether that memory of removals grew. One follower (the board's catch-up); clear() tells nobody.
    using Follower = std::function<void(int page, const QVector<quint64> &gone, bool removalsGrew)>;
    void setFollower(Follower follower) { m_follower = std::move(follower); }

private:
    // A unit as its owner's index of the page holds it: ascending serials (0 for a unit without an id), then
    // addresses, so that each unit is found at once.
    struct Named
    {
        quint64 serial;
        DrawLayer *unit;
        bool operator<(const Named &other) const
        {
            return serial != other.serial ? serial < other.serial : std::less<const DrawLayer *>()(unit, other.unit);
        }
    };
    using OwnerIndex = std::vector<Named>;
    void indexUnit(int page, DrawLayer *unit);
    void unindexUnit(int page, const DrawLayer *unit);
    const OwnerIndex *ownerIndex(int page, const QString &uid) const;
    // Takes the units of the page for which take() holds away, in one pass keeping the others' order.
    template<typename Take> bool removeWhere(int page, Take take, QVector<quint64> *removed = nullptr);
    // Takes the given units of the page away: found from the page's end, the others keep their order, unread.
    void takeUnits(int page, const QList<DrawLayer *> &going, std::vector<quint64> *boardSerials = nullptr);
    // Deletes a unit taken out of the page's list, with its counts and (unless its owners' indexes lost it already)
    // its place in them.
    void dropUnit(int page, DrawLayer *unit, bool unindex = true);
    // The owners' indexes of the page lose the units (sorted addresses) in one pass each.
    void unindexUnits(int page, const QSet<QString> &owners, const std::vector<const DrawLayer *> &going);
    // A removal begins: what the last one took is forgotten.
    void beginRemoval();
    // A unit the removal takes; unless `remember`, it is neither remembered as removed nor among lastRemoved().
    void noteRemoved(const DrawLayer *unit, bool remember = true);
    // The removal of the page is over: what it took becomes lastRemoved() and is remembered, and the follower told.
    void endRemoval(int page);
    // Adds the author's serials to what the page remembers, within the bounds; whether the memory grew.
    bool remember(int page, const QString &author, SerialRanges serials);
    bool remembersPage(int page) const;
    // Forgets the author's oldest ranges (over every page) until she holds at most `keep`.
    void forgetOldest(const QString &author, int keep);
    void forgetPagesFrom(int page);
    void countRemoved(int page, const DrawLayer *unit);
    // Tells the follower what the change to the page took away and whether the page's memory of removals grew.
    void tellFollower(int page);
    // Drops the serial of a unit about to be deleted.
    void forget(const DrawLayer *unit);

    QMap<int, QList<DrawLayer *>> m_pages;
    // Per page, what each member's units there hold: their points and how many they are.
    struct Share
    {
        int points = 0;
        int units = 0;
    };
    QMap<int, QHash<QString, Share>> m_shares;
    QSet<QString> m_ownerIds; // one copy per member who drew
    // Pages emptied here, which hold no entry in m_pages any more, and pages whose state came with removals this
    // board trusts (see rememberRemoved()).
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
    // Per page and owner, the owner's units there (Named): an erase, an undo or a lookup by id reads the member's
    // units alone. No node a unit: a class holds hundreds of thousands.
    QMap<int, QHash<QString, OwnerIndex>> m_byOwner;
    // Per page and owner, the owner's units in the order they were filed (ascending board serials): while the page's
    // paint order is its filing order (no unit went in below others), her last one there is her last stroke's end.
    QMap<int, QHash<QString, std::vector<DrawLayer *>>> m_filedByOwner;
    QSet<int> m_filedBelow;
    // The index of the member's last unit in the page's paint order; -1 when she has none there.
    int lastIndexOf(int page, const QString &uid) const;
    // Drops what the board knows of the page's units once its list is gone.
    void pageGone(int page);
    QMap<int, AuthorRanges> m_removed;
    // Ranges remembered per author over every page, and in all.
    QHash<QString, int> m_authorRanges;
    int m_removedRanges = 0;
    int m_pageCount = 0;
    AuthorRanges m_lastRemoved;
    // The ids the removal under way takes, by author, gathered in any order.
    QHash<QString, QVector<SerialRanges::Range>> m_taking;
    Follower m_follower;
    // What the change under way took away and whether it added to a page's memory of removals, for the follower.
    QVector<quint64> m_gone;
    bool m_removalsGrew = false;
};
