// Field readers shared by the two current-user records (the reading rules of every answer record).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <limits>

namespace userinfo_detail {

// A text field takes a JSON string, or a whole number written in decimal ("0" for a fraction).
inline void readText(const QJsonObject &object, const QString &key, QString &field)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return;
    if (value.isString()) {
        field = value.toString();
    } else if (value.isDouble()) {
        const double number = value.toDouble();
        field = number == std::floor(number) && std::abs(number) < 9.0e15 ? QString::number(qint64(number))
                                                                          : QStringLiteral("0");
    } else {
        field.clear();
    }
}

// A whole-number field takes a JSON number that is whole and fits, or a decimal text; else 0.
inline void readInt(const QJsonObject &object, const QString &key, int &field)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return;
    field = 0;
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == std::floor(number) && number >= std::numeric_limits<int>::min()
            && number <= std::numeric_limits<int>::max())
            field = int(number);
    } else if (value.isString()) {
        bool ok = false;
        const int number = value.toString().toInt(&ok, 10);
        if (ok)
            field = number;
    }
}

} // namespace userinfo_detail
