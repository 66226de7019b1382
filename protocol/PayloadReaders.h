// Reading rules the classroom payloads add to those of the response records.
#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QVector>

class RecordReader;

namespace PayloadReaders {

// The list rule for whole numbers (packed points): an absent key leaves the list; otherwise it is emptied and
// refilled in array order, each element by the whole-number rule. A value that is not an array leaves it empty.
// Unreadable elements are logged once per list, however many there are.
void readIntList(RecordReader &in, const char *key, QVector<int> &list);

QJsonArray toJsonArray(const QVector<int> &list);

} // namespace PayloadReaders
