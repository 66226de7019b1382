/*
 * Turns number and text lists of payload records into JSON arrays and back. Both readers share one
 * template, which runs on readBoundedList; that in turn reports cut-off elements through
 * logDropped.
 */
#include "protocol/PayloadReaders.h"

#include <QtDebug>

namespace PayloadReaders {

namespace {

// The list rule, with one reader per element and one warning per list for unreadable elements.
template<typename T>
void readValueList(RecordReader &in, const char *key, QVector<T> &list, int maxLength, const char *expected)
{
    int unreadable = 0;
    const QString field = readBoundedList(in, key, list, maxLength, [&unreadable](const QJsonValue &value) {
        T element {};
        // A mismatched element is counted but still appended, so later elements keep their index:
        // a bad second entry leaves the third one third.
        if (RecordReaders::readValue(value, element) == RecordReaders::ValueFit::Mismatch)
            ++unreadable;
        return element;
    });
    if (unreadable > 0) {
        qWarning("json field %s holds %d elements that are not %s, read as defaults", qUtf8Printable(field), unreadable,
            expected);
    }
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

// A count of 0 logs nothing; 1003 records read with the limit of 1000 arrive here as 3.
void logDropped(const QString &field, int dropped)
{
    if (dropped > 0)
        qWarning("json field %s holds %d elements beyond the %d kept", qUtf8Printable(field), dropped, kMaxListLength);
}

// An empty list gives an empty array.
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
