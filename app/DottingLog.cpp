/*
 * Keeps one process-wide object that holds a time offset; writing drops the text and opening
 * reports false.
 */
#include "app/DottingLog.h"

// Placeholder until the event log is written.
DottingLog *DottingLog::instance()
{
    static DottingLog log;
    return &log;
}
void DottingLog::write(const QString &) {}
bool DottingLog::open(const QString &) { return false; }
void DottingLog::close() {}
qint64 DottingLog::timeOffset() const { return m_offset; }
void DottingLog::setTimeOffset(qint64 ms) { m_offset = ms; }
