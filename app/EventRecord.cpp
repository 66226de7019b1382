/*
 * Keeps an event's id and name and hands body(), an empty text, to the shared DottingLog. The
 * adders store nothing and return the record itself, so that calls can be chained.
 */
#include "app/EventRecord.h"

#include "app/DottingLog.h"

// Placeholder until the event log is written.
EventRecord::EventRecord(int id, const QString &name) : m_id(id), m_name(name) {}
EventRecord &EventRecord::text(const QString &, const QString &) { return *this; }
EventRecord &EventRecord::number(const QString &, qint64) { return *this; }
EventRecord &EventRecord::number(const QString &, double) { return *this; }
EventRecord &EventRecord::json(const QString &, const QString &) { return *this; }
QString EventRecord::body() const { return QString(); }
void EventRecord::write() const { DottingLog::instance()->write(body()); }
