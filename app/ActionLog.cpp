/*
 * Logging calls are accepted and dropped, and open reports false; the time offset is the one value
 * that setters and getters really keep.
 */
#include "app/ActionLog.h"

// Placeholder until the action log is written.
ActionLog *ActionLog::instance()
{
    // Built on first use, and only once even when several threads arrive together.
    static ActionLog log;
    return &log;
}
void ActionLog::actionError(const QString &, const QString &) {}
void ActionLog::actionNormal(const QString &, const QString &) {}
void ActionLog::actionClick(const QString &, const QString &) {}
void ActionLog::actionIm(const QString &, const QString &) {}
void ActionLog::write(int, const QString &, const QString &) {}
bool ActionLog::open(const QString &) { return false; }
void ActionLog::close() {}
void ActionLog::setTimeOffset(qint64 ms) { m_offset = ms; }
qint64 ActionLog::timeOffset() const { return m_offset; }
QString ActionLog::linePrefix(int) const { return QString(); }
