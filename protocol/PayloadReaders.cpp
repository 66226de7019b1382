#include "protocol/PayloadReaders.h"

#include <QtDebug>

namespace PayloadReaders {

namespace {

// The list rule, with one reader per element and one warning per list for unreadable elements.
template<typename T>
void readValueList(RecordReader &in, const char *key, QVector<T> &list, int maxLength, const char *expected)
{
    const QJsonValue value = in.take(key);
    if (value.isUndefined())
        return;
    list.clear();
    const QString field = in.fieldPath(key);
    const QJsonArray array = RecordReaders::arrayOf(value, field);
    const int kept = qMin(int(array.size()), maxLength);
    list.reserve(kept);
    int unreadable = 0;
    for (int i = 0; i < kept; ++i) {
        T element {};
        if (RecordReaders::readValue(array.at(i), element) == RecordReaders::ValueFit::Mismatch)
            ++unreadable;
        list.append(element);
    }
    if (unreadable > 0) {
        qWarning("json field %s holds %d elements that are not %s, read as defaults", qUtf8Printable(field), unreadable,
            expected);
    }
    logDropped(field, int(array.size()) - kept);
}

} // namespace

void readIntList(RecordReader &in, const char *key, QVector<int> &list, int maxLength)
{
    readValueList(in, key, list, maxLength, "whole 32-bit numbers");
}

void readTextList(RecordReader &in, const char *key, QVector<QString> &list)
{
    readValueList(in, key, list, kMaxListLength, "texts");
}

void logDropped(const QString &field, int dropped)
{
    if (dropped > 0)
        qWarning("json field %s holds %d elements beyond the %d kept", qUtf8Printable(field), dropped, kMaxListLength);
}

QJsonArray toJsonArray(const QVector<int> &list)
{
    QJsonArray array;
    for (const int value : list)
        array.append(value);
    return array;
}

QJsonArray toJsonArray(const QVector<QString> &list)
{
    QJsonArray array;
    for (const QString &value : list)
        array.append(value);
    return array;
}

} // namespace PayloadReaders
