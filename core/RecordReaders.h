// Reading rules shared by every response record: absent keys keep the field, null or mistyped values give zero.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

#include <utility>

// An answer whose payload is one record or one list, read from "data": the failure fields first, then the payload.
template<typename T> struct ResponseRecord
{
    int errorCode = 0;
    QString errorMsg;
    T data {};
};

namespace RecordReaders {

// How a JSON value met the field it was read into.
enum class ValueFit
{
    Absent, // undefined: the field keeps its value
    Read, // the value had a kind the field accepts
    Null, // null: the field gets its zero value
    Mismatch, // any other kind: the field gets its zero value
};

// A whole number: a JSON number with a whole value in int range, or a string holding a decimal whole number.
ValueFit readValue(const QJsonValue &value, int &field);
// A real number: only a JSON number.
ValueFit readValue(const QJsonValue &value, double &field);
// A flag: only JSON true or false.
ValueFit readValue(const QJsonValue &value, bool &field);
// A text: a JSON string, or a JSON number written as its whole-number text ("0" when it is not whole).
ValueFit readValue(const QJsonValue &value, QString &field);

// A JSON number holding a whole value in 64-bit range, read exactly (ids are such numbers).
bool wholeNumberOf(const QJsonValue &value, qint64 &number);

// One warning naming the field. The value itself is never printed: it may be a key or a token.
void logUnreadable(const QString &field, const QJsonValue &value, const char *expected, const char *readAs);

// The value as an object; anything else is an empty object (logged unless null or absent).
QJsonObject objectOf(const QJsonValue &value, const QString &field);
// The value as an array; anything else is an empty array (logged unless null or absent).
QJsonArray arrayOf(const QJsonValue &value, const QString &field);

// The list rule: an absent value leaves the list; otherwise the list is emptied and refilled in array order,
// each element read from a fresh record (an element that is not an object keeps the fresh record's defaults).
template<typename T, typename ElementReader>
void readRecordList(const QJsonValue &value, QVector<T> &list, ElementReader readElement, const QString &field)
{
    if (value.isUndefined())
        return;
    list.clear();
    const QJsonArray array = arrayOf(value, field);
    list.reserve(array.size());
    for (int i = 0; i < array.size(); ++i) {
        T element;
        readElement(objectOf(array.at(i), field + QLatin1Char('[') + QString::number(i) + QLatin1Char(']')), element);
        list.append(std::move(element));
    }
}

// What the text forms of records print for a key or token: whether it is set, never its value.
const char *secretState(const QString &secret);

// Steps shared by every answer parser that takes the text: parse as UTF-8, log the critical line on a parse
// error and answer false; a top level that is not an object gives an empty object.
bool parseResponseObject(const QString &text, QJsonObject &object);

} // namespace RecordReaders

// Reads the keys of one JSON object into a record. It works on a copy of the object and takes each key out as it
// reads it, so a second read of the same key finds it absent.
class RecordReader
{
public:
    // recordPath names the record in log lines ("ClassInfoEntity", "ClassInfoEntity.cs_ts").
    RecordReader(const QJsonValue &value, const QString &recordPath);

    void read(const char *key, QString &field);
    void read(const char *key, int &field);
    void read(const char *key, double &field);
    void read(const char *key, bool &field);
    // A list of texts, read with jsonArrayToStringVector.
    void readTexts(const char *key, QVector<QString> &list);

    // A nested record with its own element reader; a value that is not an object leaves the record as it was.
    template<typename T> void readRecord(const char *key, T &record, void (*readElement)(const QJsonValue &, T &))
    {
        readElement(RecordReaders::objectOf(take(key), fieldPath(key)), record);
    }

    // A list of records, each read with the element reader.
    template<typename T> void readList(const char *key, QVector<T> &list, void (*readElement)(const QJsonValue &, T &))
    {
        RecordReaders::readRecordList(take(key), list, readElement, fieldPath(key));
    }

    // A nested object whose keys are fields of this record (it only groups them).
    RecordReader nested(const char *key);

    // The failure fields that every answer record starts with.
    template<typename R> void readResponseHead(R &response)
    {
        read("errorCode", response.errorCode);
        read("errorMsg", response.errorMsg);
    }

    QJsonValue take(const char *key);
    QString fieldPath(const char *key) const;

private:
    QJsonObject m_object;
    QString m_path;
};

namespace RecordReaders {

// The answer parser of an answer whose "data" is one record or one list: false only for text that is not JSON.
template<typename T>
bool parseDataResponse(const QString &text, ResponseRecord<T> &response, void (*readData)(const QJsonValue &, T &),
    const QString &answerName)
{
    QJsonObject object;
    if (!parseResponseObject(text, object))
        return false;
    RecordReader answer(object, answerName);
    answer.readResponseHead(response);
    readData(answer.take("data"), response.data);
    return true;
}

} // namespace RecordReaders
