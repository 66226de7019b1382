#include "protocol/dispatch/RecentUuids.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cstring>

namespace {

int hexDigit(ushort c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The 128 bits of "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hexadecimal; false for any other text, so
// that two different texts never share these bits.
bool readCanonical(const QString &text, quint64 &high, quint64 &low)
{
    if (text.size() != 36)
        return false;
    const QChar *chars = text.constData();
    quint64 halves[2] = {0, 0};
    int nibbles = 0;
    for (int i = 0; i < 36; ++i) {
        const ushort c = chars[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
            continue;
        }
        const int digit = hexDigit(c);
        if (digit < 0)
            return false;
        quint64 &half = halves[nibbles / 16];
        half = (half << 4) | quint64(digit);
        ++nibbles;
    }
    high = halves[0];
    low = halves[1];
    return true;
}

} // namespace

RecentUuids::RecentUuids(int capacity)
    : m_capacity(qMax(1, capacity))
{ }

RecentUuids::Key RecentUuids::keyOf(const QString &uuid)
{
    Key key;
    if (readCanonical(uuid, key.high, key.low))
        return key;
    // The UTF-16 units themselves, so that texts differing only in characters UTF-8 cannot carry stay apart.
    const QByteArray units = QByteArray::fromRawData(
        reinterpret_cast<const char *>(uuid.constData()), int(uuid.size() * int(sizeof(QChar))));
    const QByteArray digest = QCryptographicHash::hash(units, QCryptographicHash::Sha256);
    std::memcpy(&key.high, digest.constData(), sizeof key.high);
    std::memcpy(&key.low, digest.constData() + sizeof key.high, sizeof key.low);
    key.digest = true;
    return key;
}

size_t RecentUuids::hashOf(const Key &key)
{
    // SipHash-1-3 of the key's 17 bytes under a key drawn once per process: peers choose the uuids, and with a fixed
    // hash they could choose ones that all share one slot, making every look-up walk them all.
    struct Seed
    {
        quint64 k0;
        quint64 k1;
    };
    static const Seed seed {QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64()};
    quint64 v0 = seed.k0 ^ 0x736f6d6570736575ull;
    quint64 v1 = seed.k1 ^ 0x646f72616e646f6dull;
    quint64 v2 = seed.k0 ^ 0x6c7967656e657261ull;
    quint64 v3 = seed.k1 ^ 0x7465646279746573ull;
    const auto rotl = [](quint64 x, int b) { return (x << b) | (x >> (64 - b)); };
    const auto sipRound = [&] {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    };
    const quint64 words[3] = {key.high, key.low, (quint64(17) << 56) | quint64(key.digest)};
    for (const quint64 m : words) {
        v3 ^= m;
        sipRound();
        v0 ^= m;
    }
    v2 ^= 0xff;
    sipRound();
    sipRound();
    sipRound();
    return size_t(v0 ^ v1 ^ v2 ^ v3);
}

namespace {

// A table entry: the key's hash in the high half, so that probing and moving entries seldom read the ring, and the
// ring position + 1 in the low half.
quint64 entryOf(int position, size_t hash)
{
    return (quint64(quint32(hash)) << 32) | quint64(quint32(position + 1));
}

int positionOf(quint64 entry)
{
    return int(quint32(entry)) - 1;
}

size_t hashBitsOf(quint64 entry)
{
    return size_t(entry >> 32);
}

} // namespace

int RecentUuids::findKey(const Key &key, size_t hash) const
{
    if (m_table.empty())
        return -1;
    const size_t mask = m_table.size() - 1;
    const quint32 bits = quint32(hash);
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const quint64 entry = m_table[slot];
        if (entry == 0)
            return -1;
        if (quint32(hashBitsOf(entry)) == bits && m_ring[size_t(positionOf(entry))] == key)
            return positionOf(entry);
    }
}

void RecentUuids::addToTable(int position, size_t hash)
{
    const size_t mask = m_table.size() - 1;
    size_t slot = hash & mask;
    while (m_table[slot] != 0)
        slot = (slot + 1) & mask;
    m_table[slot] = entryOf(position, hash);
}

void RecentUuids::removeFromTable(int position)
{
    const size_t mask = m_table.size() - 1;
    size_t slot = hashOf(m_ring[size_t(position)]) & mask;
    while (positionOf(m_table[slot]) != position)
        slot = (slot + 1) & mask;
    // Backward shift: the entries after the gap that hash at or before it move into it, so probes never stop early.
    size_t gap = slot;
    for (size_t next = (gap + 1) & mask; m_table[next] != 0; next = (next + 1) & mask) {
        const size_t home = hashBitsOf(m_table[next]) & mask;
        const bool movable = gap <= next ? (home <= gap || home > next) : (home <= gap && home > next);
        if (movable) {
            m_table[gap] = m_table[next];
            gap = next;
        }
    }
    m_table[gap] = 0;
}

void RecentUuids::insert(const Key &key)
{
    const size_t hash = hashOf(key);
    if (findKey(key, hash) >= 0)
        return;
    if (m_count == m_capacity) {
        // Full: the oldest entry's place takes the new one.
        removeFromTable(m_head);
        m_ring[size_t(m_head)] = key;
        addToTable(m_head, hash);
        m_head = (m_head + 1) % m_capacity;
        return;
    }
    m_ring.push_back(key);
    ++m_count;
    if (size_t(m_count) * 2 > m_table.size())
        layOutTable();
    else
        addToTable(m_count - 1, hash);
}

void RecentUuids::setCapacity(int capacity)
{
    m_capacity = qMax(1, capacity);
    rebuild();
}

void RecentUuids::rebuild()
{
    std::vector<Key> ordered;
    const int kept = qMin(m_count, m_capacity);
    ordered.reserve(size_t(kept));
    for (int i = m_count - kept; i < m_count; ++i)
        ordered.push_back(m_ring[size_t((m_head + i) % qMax(1, m_count))]);
    m_ring = std::move(ordered);
    m_head = 0;
    m_count = kept;
    layOutTable();
}

void RecentUuids::layOutTable()
{
    size_t tableSize = 16;
    while (tableSize < size_t(m_count) * 4)
        tableSize *= 2;
    m_table.assign(tableSize, 0);
    for (int i = 0; i < m_count; ++i)
        addToTable(i, hashOf(m_ring[size_t(i)]));
}
