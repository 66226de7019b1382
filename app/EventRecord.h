// Builds the body of one event record with every text value JSON-escaped and members in order.
#pragma once

#include <QString>

class EventRecord
{
public:
    EventRecord(int id, const QString &name);

    EventRecord &text(const QString &key, const QString &value);   // a quoted, escaped text
    EventRecord &number(const QString &key, qint64 value);
    EventRecord &number(const QString &key, double value);
    EventRecord &json(const QString &key, const QString &rawJson);  // a list or object made by the caller

    // "event_id":N,"event_name":"…"[,"attribute":{…}]
    QString body() const;
    // Writes the body to the event log.
    void write() const;

private:
    int m_id;
    QString m_name;
    QString m_attributes;
};
