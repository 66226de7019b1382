// Builds the body of one event record with every text value JSON-escaped and members in order.
#pragma once

#include <QString>

#include <type_traits>

class EventRecord
{
public:
    EventRecord(int id, const QString &name);

    EventRecord &text(const QString &key, const QString &value); // a quoted, escaped text
    EventRecord &number(const QString &key, qint64 value);
    EventRecord &number(const QString &key, double value);
    // Any other whole-number type (int, uint, quint64 …), so that number("type", 3) is not ambiguous.
    template<typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    EventRecord &number(const QString &key, T value)
    {
        return numberText(key, QString::number(value));
    }
    // An id from the server: a bare number when it is plain digits, else a quoted text, so an odd id
    // cannot break the record's JSON.
    EventRecord &id(const QString &key, const QString &value);
    // A list or object made by the caller; a text that is not one is written as a quoted text.
    EventRecord &json(const QString &key, const QString &rawJson);

    // "event_id":N,"event_name":"…"[,"attribute":{…}]
    QString body() const;
    // Writes the body to the event log.
    void write() const;

private:
    void addMember(const QString &key, const QString &jsonValue);
    EventRecord &numberText(const QString &key, const QString &digits);

    int m_id;
    QString m_name;
    QString m_attributes;
};
