// The uuids of the most recently accepted classroom messages, up to a fixed number; the oldest go first.
#pragma once

#include <QQueue>
#include <QSet>
#include <QString>

class RecentUuids
{
public:
    // Enough for several classes of strokes, yet a bounded memory whatever peers send.
    static constexpr int kDefaultCapacity = 100000;

    explicit RecentUuids(int capacity = kDefaultCapacity);

    bool contains(const QString &uuid) const { return m_set.contains(keyOf(uuid)); }
    // Adds a uuid not held yet, forgetting the oldest one when full.
    void insert(const QString &uuid);
    int size() const { return m_set.size(); }
    int capacity() const { return m_capacity; }
    // Forgets the oldest ones beyond the new capacity (at least 1).
    void setCapacity(int capacity);

    // Longer texts are kept as a digest, so each entry stays small whatever a peer writes as its uuid.
    static constexpr int kMaxKeptLength = 64;

private:
    static QString keyOf(const QString &uuid);
    void trim();

    int m_capacity;
    QSet<QString> m_set;
    QQueue<QString> m_order; // insertion order, oldest first
};
