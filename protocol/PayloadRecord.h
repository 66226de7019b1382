// The JSON form of a payload record, written and read from one table of its keys and members, so that both
// directions always name the same keys.
#pragma once

#include "core/RecordReaders.h"
#include "protocol/PayloadReaders.h"

#include <QCborArray>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QVector>

#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

namespace PayloadFields {

template<typename R, typename M> struct Field
{
    const char *key;
    M R::*member;
    // A text written only when it is not empty: a key members of an older version never saw stays off their wire.
    bool omitEmpty = false;
};

template<typename R, typename... M> struct Table
{
    QString name; // names the record in the reader's log lines
    std::tuple<Field<R, M>...> fields;
};

inline QJsonValue toJsonValue(const QString &value)
{
    return value;
}
inline QJsonValue toJsonValue(int value)
{
    return value;
}
inline QJsonValue toJsonValue(double value)
{
    return value;
}
inline QJsonValue toJsonValue(bool value)
{
    return value;
}
inline QJsonValue toJsonValue(const QVector<int> &list)
{
    return PayloadReaders::toJsonArray(list);
}
inline QJsonValue toJsonValue(const QVector<QString> &list)
{
    return PayloadReaders::toJsonArray(list);
}
template<typename T> QJsonValue toJsonValue(const QVector<T> &records)
{
    return PayloadReaders::recordsToJsonArray(records);
}

// A record reader of one key and its value. Lists, and values of the wrong kind, are read through it, so that they are
// read and logged by the rules and in the lines of every record reader.
inline RecordReader readerOf(const QString &record, const char *key, const QJsonValue &value)
{
    return RecordReader(QJsonObject {{QLatin1String(key), value}}, record);
}

// Fills the list from an array of whole numbers and nulls (read as 0); false, with the list untouched, when an
// element is anything else.
inline bool readWholeNumbers(const QJsonArray &array, QVector<int> &list)
{
    // Read through the array's CBOR form, which shares its storage: a stroke has hundreds of points, and a
    // QJsonValue made for each of them would cost more than the rest of the message.
    const QCborArray cbor = QCborArray::fromJsonArray(array);
    const qsizetype count = cbor.size();
    QVector<int> numbers(int(count), 0);
    for (qsizetype i = 0; i < count; ++i) {
        const QCborValue element = cbor.at(i);
        if (element.isInteger()) {
            const qint64 number = element.toInteger();
            if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                return false;
            numbers[int(i)] = int(number);
        } else {
            int number = 0;
            if (RecordReaders::readValue(element.toJsonValue(), number) == RecordReaders::ValueFit::Mismatch)
                return false;
            numbers[int(i)] = number;
        }
    }
    list = std::move(numbers);
    return true;
}

// Texts, whole and real numbers and flags by the record rules; lists by the payload list rules (points unbounded,
// texts and records kept up to PayloadReaders::kMaxListLength). Values are looked up, not taken out of a copy of
// the object: a received message is read without copying it.
template<typename T> void read(const QJsonObject &object, const QString &record, const char *key, T &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (RecordReaders::readValue(value, field) == RecordReaders::ValueFit::Mismatch)
        readerOf(record, key, value).read(key, field);
}
template<typename T> void read(const QJsonObject &object, const QString &record, const char *key, QVector<T> &list)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return;
    if constexpr (std::is_same_v<T, int>) {
        // A stroke's points: read straight from the array while every element is a number or null, as the list
        // rule reads them; anything else goes through the rule, which also logs it.
        if (value.isArray() && readWholeNumbers(value.toArray(), list))
            return;
    }
    RecordReader in = readerOf(record, key, value);
    if constexpr (std::is_same_v<T, int>)
        PayloadReaders::readIntList(in, key, list);
    else if constexpr (std::is_same_v<T, QString>)
        PayloadReaders::readTextList(in, key, list);
    else
        PayloadReaders::readRecordList(in, key, list, &T::fromJson);
}

template<typename R, typename M> Field<R, M> field(const char *key, M R::*member)
{
    return {key, member, false};
}

template<typename R> Field<R, QString> optionalText(const char *key, QString R::*member)
{
    return {key, member, true};
}

template<typename M> bool isOmitted(const M &, bool)
{
    return false;
}
inline bool isOmitted(const QString &value, bool omitEmpty)
{
    return omitEmpty && value.isEmpty();
}

template<typename R, typename... M> Table<R, M...> table(const QString &name, Field<R, M>... fields)
{
    return {name, std::make_tuple(fields...)};
}

// Every key of the table.
template<typename R, typename... M> QJsonObject toJson(const R &record, const Table<R, M...> &table)
{
    QJsonObject object;
    std::apply(
        [&](const auto &...field) {
            ((isOmitted(record.*(field.member), field.omitEmpty)
                     ? void()
                     : void(object.insert(QLatin1String(field.key), toJsonValue(record.*(field.member))))),
                ...);
        },
        table.fields);
    return object;
}

// Keys that are absent keep their members; a value that is not an object reads no key.
template<typename R, typename... M> void fromJson(const QJsonValue &value, R &record, const Table<R, M...> &table)
{
    const QJsonObject object = RecordReaders::objectOf(value, table.name);
    std::apply([&](const auto &...field) { (read(object, table.name, field.key, record.*(field.member)), ...); },
        table.fields);
}

} // namespace PayloadFields

// Declares toJson() and fromJson() of a payload record, and fields(), its table: the fields after the type, each
// field("key", &Type::member). The record stays an aggregate.
#define PELTO_PAYLOAD_FIELDS(Type, ...)                                                                                \
    static auto fields()                                                                                               \
    {                                                                                                                  \
        using PayloadFields::field;                                                                                    \
        using PayloadFields::optionalText;                                                                             \
        return PayloadFields::table<Type>(QStringLiteral(#Type), __VA_ARGS__);                                         \
    }                                                                                                                  \
    QJsonObject toJson() const                                                                                         \
    {                                                                                                                  \
        return PayloadFields::toJson(*this, fields());                                                                 \
    }                                                                                                                  \
    static void fromJson(const QJsonValue &value, Type &record)                                                        \
    {                                                                                                                  \
        PayloadFields::fromJson(value, record, fields());                                                              \
    }
