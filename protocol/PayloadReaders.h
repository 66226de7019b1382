// Reading rules the classroom payloads add to those of the response records.
#pragma once

#include "core/RecordReaders.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QVector>

#include <limits>

namespace PayloadReaders {

// Lists of records and texts in a payload keep at most this many elements: far more than a class has members
// or devices, yet a bound on what a peer can make this program keep.
constexpr int kMaxListLength = 1000;

// The list rule for whole numbers (packed points): an absent key leaves the list; otherwise it is emptied and
// refilled in array order, each element by the whole-number rule. A value that is not an array leaves it empty.
// Unreadable elements are logged once per list, however many there are. A stroke's points are bounded by the
// message size alone; other lists pass kMaxListLength.
void readIntList(
    RecordReader &in, const char *key, QVector<int> &list, int maxLength = std::numeric_limits<int>::max());
// The same for texts, each element by the text rule, kept up to kMaxListLength.
void readTextList(RecordReader &in, const char *key, QVector<QString> &list);

// Logs the elements beyond kMaxListLength that a list reader dropped.
void logDropped(const QString &field, int dropped);

// The list rule's frame: an absent key leaves the list; otherwise it is emptied and refilled, in array order,
// with what makeElement returns for each of the first maxLength elements; the rest are logged as dropped.
// Returns the field's path (empty for an absent key).
template<typename T, typename MakeElement>
QString readBoundedList(RecordReader &in, const char *key, QVector<T> &list, int maxLength, MakeElement makeElement)
{
    const QJsonValue value = in.take(key);
    if (value.isUndefined())
        return {};
    list.clear();
    const QString field = in.fieldPath(key);
    const QJsonArray array = RecordReaders::arrayOf(value, field);
    const int kept = qMin(int(array.size()), maxLength);
    list.reserve(kept);
    for (int i = 0; i < kept; ++i)
        list.append(makeElement(array.at(i)));
    logDropped(field, int(array.size()) - kept);
    return field;
}

// The list rule for records, each element read from a fresh record, kept up to kMaxListLength.
template<typename T>
void readRecordList(RecordReader &in, const char *key, QVector<T> &list, void (*readElement)(const QJsonValue &, T &))
{
    readBoundedList(in, key, list, kMaxListLength, [readElement](const QJsonValue &value) {
        T element;
        readElement(value, element);
        return element;
    });
}

QJsonArray toJsonArray(const QVector<int> &list);
QJsonArray toJsonArray(const QVector<QString> &list);

// Each record of the list written with its toJson.
template<typename T> QJsonArray recordsToJsonArray(const QVector<T> &list)
{
    QJsonArray array;
    for (const T &record : list)
        array.append(record.toJson());
    return array;
}

} // namespace PayloadReaders
