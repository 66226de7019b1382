// Finding, starting and ending processes by executable name.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

struct ProcessEntry
{
    qint64 pid = 0;
    QString exeName; // file name of the executable, e.g. "pelto"
    QString exePath; // absolute path of the executable, empty when unreadable
};

class IProcessTable
{
public:
    virtual ~IProcessTable() = default;

    // Processes of the current user only; the calling process is included.
    virtual QList<ProcessEntry> processes() const = 0;
    // Pids of the current user's processes whose executable is named exeName.
    // "x.exe" and "x" name the same program.
    virtual QList<qint64> findByName(const QString &exeName) const = 0;
    virtual bool isRunning(qint64 pid) const = 0;
    // Ends a process of the current user; false when it is not ours or cannot be signalled.
    virtual bool terminate(qint64 pid) = 0;
    // Starts a detached process; returns its pid, or 0 on failure.
    virtual qint64 startDetached(
        const QString &program, const QStringList &arguments, const QString &workingDir = QString())
        = 0;
};

} // namespace platform
