/*
 * Holds one process-wide name; the mutex lets one thread replace it while another copies it out.
 */
#include "daemon/WatchedProcessName.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_mutex;
QString s_name;
} // namespace

QString watchedProcessName()
{
    QMutexLocker lock(&s_mutex);
    return s_name;
}

void setWatchedProcessName(const QString &name)
{
    QMutexLocker lock(&s_mutex);
    s_name = name;
}
