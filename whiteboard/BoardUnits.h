// The drawing units of a board's pages: owned, in paint order, with the list rules every board shares
// (erase a page, erase one member's units, take back a member's last stroke).
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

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
    // Each returns whether the page had an entry to change.
    bool clearPage(int page);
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
    // The points the member's units on the page hold now, a text counted by its characters (at least
    // kOtherUnitPoints), a unit sent in another form by what was sent: what a sender may fill a page with is
    // bounded by it.
    int ownerPoints(int page, const QString &uid) const;
    static int pointsOf(const DrawLayer *unit);
    // Grows whenever units of the page are taken away (erased, undone, the board cleared): a copy of the page
    // sent unit by unit is stale once it changed.
    quint64 removals(int page) const { return m_clears + m_removals.value(page); }
    static constexpr int kOtherUnitPoints = 50;

    static void deleteUnits(QList<DrawLayer *> &units);
    static void deleteUserUnits(QList<DrawLayer *> &units, const QString &uid);

private:
    // The index range [first, last] of the member's last stroke; false when there is none.
    static bool findLastStroke(const QList<DrawLayer *> &units, const QString &uid, int *first, int *last);

    void countRemoved(int page, const DrawLayer *unit);

    QMap<int, QList<DrawLayer *>> m_pages;
    // Per page, the points of each member's units there.
    QMap<int, QHash<QString, int>> m_points;
    QSet<QString> m_ownerIds; // one copy per member who drew
    QHash<int, quint64> m_removals;
    quint64 m_clears = 0;
};
