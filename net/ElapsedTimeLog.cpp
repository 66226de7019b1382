#include "net/ElapsedTimeLog.h"

#include <QDebug>

ElapsedTimeLog::ElapsedTimeLog(const QString &label1, const QString &label2)
    : m_label1(label1)
    , m_label2(label2)
{
    // The duration comes from a monotonic clock, so a clock change does not show as work time.
    m_elapsed.start();
}

void ElapsedTimeLog::print() const
{
    qInfo().noquote() << QStringLiteral("%1 %2 used %3ms").arg(m_label1, m_label2).arg(m_elapsed.elapsed());
}
