#include "protocol/dispatch/RecentUuids.h"

#include <QCryptographicHash>
#include <QtGlobal>

RecentUuids::RecentUuids(int capacity)
    : m_capacity(qMax(1, capacity))
{ }

QString RecentUuids::keyOf(const QString &uuid)
{
    if (uuid.size() <= kMaxKeptLength)
        return uuid;
    // A key no real uuid can take: it starts with a character that is not hexadecimal.
    return QLatin1Char('#')
        + QString::fromLatin1(QCryptographicHash::hash(uuid.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void RecentUuids::insert(const QString &uuid)
{
    const QString key = keyOf(uuid);
    if (m_set.contains(key))
        return;
    m_set.insert(key);
    m_order.enqueue(key);
    trim();
}

void RecentUuids::setCapacity(int capacity)
{
    m_capacity = qMax(1, capacity);
    trim();
}

void RecentUuids::trim()
{
    while (m_order.size() > m_capacity)
        m_set.remove(m_order.dequeue());
}
