#include "protocol/dispatch/RecentUuids.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHashFunctions>
#include <QtEndian>

namespace {

constexpr int kUuidLength = 36;

bool isHyphenAt(int i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The 128 bits of a uuid written as the program writes them; false for any other text, so that two
// texts that differ never share a value (upper case or braces go to the digest).
bool parseUuid(const QString &text, quint64 *high, quint64 *low)
{
    if (text.size() != kUuidLength)
        return false;
    quint64 words[2] = {0, 0};
    int digits = 0;
    for (int i = 0; i < kUuidLength; ++i) {
        const QChar c = text.at(i);
        if (isHyphenAt(i)) {
            if (c != QLatin1Char('-'))
                return false;
            continue;
        }
        const int value = hexValue(c);
        if (value < 0)
            return false;
        quint64 &word = words[digits / 16];
        word = (word << 4) | quint64(value);
        ++digits;
    }
    *high = words[0];
    *low = words[1];
    return true;
}

} // namespace

size_t RecentUuids::KeyHash::operator()(const Key &key) const noexcept
{
    const quint64 bits[2] = {key.high, key.low ^ quint64(key.digest)};
    return qHashBits(bits, sizeof(bits), uint(qGlobalQHashSeed()));
}

RecentUuids::RecentUuids(int capacity)
    : m_capacity(qMax(1, capacity))
{ }

RecentUuids::Key RecentUuids::keyOf(const QString &uuid)
{
    Key key;
    if (parseUuid(uuid, &key.high, &key.low))
        return key;
    const QByteArray digest = QCryptographicHash::hash(uuid.toUtf8(), QCryptographicHash::Sha256);
    key.high = qFromBigEndian<quint64>(digest.constData());
    key.low = qFromBigEndian<quint64>(digest.constData() + 8);
    key.digest = true;
    return key;
}

void RecentUuids::insert(const QString &uuid)
{
    const Key key = keyOf(uuid);
    if (!m_set.insert(key).second)
        return;
    m_order.push_back(key);
    trim();
}

void RecentUuids::setCapacity(int capacity)
{
    m_capacity = qMax(1, capacity);
    trim();
}

void RecentUuids::trim()
{
    while (int(m_order.size()) > m_capacity) {
        m_set.erase(m_order.front());
        m_order.pop_front();
    }
}
