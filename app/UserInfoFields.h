// Field readers shared by the two current-user records (the reading rules of every answer record).
#pragma once

#include "net/RecordReaders.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace userinfo_detail {

// A text field takes a JSON string, or a whole number written in decimal ("0" for a fraction).
inline void readText(const QJsonObject &object, const QString &key, QString &field)
{
    RecordReaders::readValue(object.value(key), field);
}

// A whole-number field takes a JSON number that is whole and fits, or a decimal text; else 0.
inline void readInt(const QJsonObject &object, const QString &key, int &field)
{
    RecordReaders::readValue(object.value(key), field);
}

} // namespace userinfo_detail
