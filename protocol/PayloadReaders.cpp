#include "protocol/PayloadReaders.h"

#include "net/RecordReaders.h"

#include <QtDebug>

namespace PayloadReaders {

void readIntList(RecordReader &in, const char *key, QVector<int> &list)
{
    const QJsonValue value = in.take(key);
    if (value.isUndefined())
        return;
    list.clear();
    const QJsonArray array = RecordReaders::arrayOf(value, in.fieldPath(key));
    list.reserve(array.size());
    int unreadable = 0;
    for (const QJsonValue &element : array) {
        int number = 0;
        if (RecordReaders::readValue(element, number) == RecordReaders::ValueFit::Mismatch)
            ++unreadable;
        list.append(number);
    }
    if (unreadable > 0) {
        qWarning("json field %s holds %d elements that are not whole 32-bit numbers, read as 0",
            qUtf8Printable(in.fieldPath(key)), unreadable);
    }
}

QJsonArray toJsonArray(const QVector<int> &list)
{
    QJsonArray array;
    for (const int value : list)
        array.append(value);
    return array;
}

} // namespace PayloadReaders
