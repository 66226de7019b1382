// The uuids of the most recently accepted classroom messages, up to a fixed number; the oldest go first.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// Every accepted message adds one entry, so entries are kept in flat storage that grows in few large steps: a small
// allocation kept per message would scatter the heap that each following message is parsed in.
class RecentUuids
{
public:
    // Enough for several classes of strokes, yet a bounded memory whatever peers send.
    static constexpr int kDefaultCapacity = 100000;

    // A uuid as our packer writes it (lower-case, with dashes) is kept as its 128 bits; any other text, whatever its
    // length, as the first 128 bits of its SHA-256 digest, so each entry stays small whatever a peer writes.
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

    // Made once per message for its look-up and its insert.
    static Key keyOf(const QString &uuid);

    explicit RecentUuids(int capacity = kDefaultCapacity);

    bool contains(const QString &uuid) const { return contains(keyOf(uuid)); }
    bool contains(const Key &key) const { return findKey(key, hashOf(key)) >= 0; }
    // Adds a uuid not held yet, forgetting the oldest one when full.
    void insert(const QString &uuid) { insert(keyOf(uuid)); }
    void insert(const Key &key);
    int size() const { return m_count; }
    int capacity() const { return m_capacity; }
    // Forgets the oldest ones beyond the new capacity (at least 1).
    void setCapacity(int capacity);

    // Keyed by a secret drawn at the first call, so that no peer can know which uuids share a slot.
    static size_t hashOf(const Key &key);

private:
    // The ring position holding the key, or -1.
    int findKey(const Key &key, size_t hash) const;
    void addToTable(int position, size_t hash);
    void removeFromTable(int position);
    // A table a quarter full for the entries held.
    void layOutTable();
    // Lays the ring out again from its oldest entry, keeping the newest ones up to the capacity.
    void rebuild();

    int m_capacity;
    // Insertion order: the oldest entry at m_head once the ring has reached the capacity, at 0 before.
    std::vector<Key> m_ring;
    int m_head = 0;
    int m_count = 0;
    // Open addressing with linear probing: the key's hash and ring position + 1, 0 for an empty slot; a power of two,
    // at most half full.
    std::vector<quint64> m_table;
};
