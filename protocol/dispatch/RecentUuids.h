// The uuids of the most recently accepted classroom messages, up to a fixed number; the oldest go first.
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <deque>
#include <unordered_set>

class RecentUuids
{
public:
    // Enough for several classes of strokes, yet a bounded memory whatever peers send.
    static constexpr int kDefaultCapacity = 100000;

    explicit RecentUuids(int capacity = kDefaultCapacity);

    bool contains(const QString &uuid) const { return m_set.count(keyOf(uuid)) != 0; }
    // Adds a uuid not held yet, forgetting the oldest one when full.
    void insert(const QString &uuid);
    int size() const { return int(m_set.size()); }
    int capacity() const { return m_capacity; }
    // Forgets the oldest ones beyond the new capacity (at least 1).
    void setCapacity(int capacity);

private:
    // Every received stroke leaves its uuid here for the rest of the class, so an entry is kept in
    // 128 bits whatever a peer writes: a uuid in the form the program sends (36 characters, lower-case
    // hexadecimal) as its value, any other text as the first half of its SHA-256, marked apart.
    struct Key
    {
        quint64 high = 0;
        quint64 low = 0;
        bool digest = false;
        bool operator==(const Key &other) const
        {
            return high == other.high && low == other.low && digest == other.digest;
        }
    };
    // Seeded per process as Qt's own hashes are, so that peers cannot choose uuids that share a bucket.
    struct KeyHash
    {
        size_t operator()(const Key &key) const noexcept;
    };

    static Key keyOf(const QString &uuid);
    void trim();

    int m_capacity;
    std::unordered_set<Key, KeyHash> m_set;
    std::deque<Key> m_order; // insertion order, oldest first
};
