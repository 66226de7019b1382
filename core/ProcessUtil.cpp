/*
 * Finds, starts and ends programs through the platform's process table. Each lookup takes a new
 * snapshot, and killProcess works on the pids of one such snapshot, so a process started
 * afterwards is not touched.
 */
#include "core/ProcessUtil.h"

#include "platform/os/ExecutableName.h"
#include "platform/os/ProcessTable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

QList<qint64> ProcessUtil::pidsByExeName(const QString &exeName) const
{
    const QString wanted = platform::executableBaseName(exeName);
    QList<qint64> pids;
    const auto processes = platform::processTable().processes();
    for (const auto &pe : processes) {
        if (platform::executableBaseName(pe.exeName).compare(wanted, Qt::CaseInsensitive) == 0)
            pids.append(pe.pid);
    }
    return pids;
}

bool ProcessUtil::isProcessRunning(const QString &exeName) const
{
    return !pidsByExeName(exeName).isEmpty();
}

void ProcessUtil::startDetached(const QString &path) const
{
    platform::processTable().startDetached(path, QStringList());
}

void ProcessUtil::killProcess(const QString &exeName) const
{
    auto &table = platform::processTable();
    QList<qint64> pids = pidsByExeName(exeName);
    // Without this, giving the program's own name would end the caller too.
    pids.removeAll(QCoreApplication::applicationPid());
    for (qint64 pid : pids)
        table.terminate(pid);
    // Like the blocking kill command it stands in for: return once they are gone.
    QDeadlineTimer deadline(5000);
    // All pids share the one five-second deadline. Once it has expired, the remaining ones are not
    // waited for, so a process may still be running on return.
    for (qint64 pid : pids) {
        while (table.isRunning(pid) && !deadline.hasExpired())
            QThread::msleep(10);
    }
}
