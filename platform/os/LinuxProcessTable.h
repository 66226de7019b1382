// Process table over /proc, limited to the current user's processes.
#pragma once

#include "platform/os/IProcessTable.h"

namespace platform {

class LinuxProcessTable final : public IProcessTable
{
public:
    // Another root redirects the lookups only; terminate still signals the real process with that
    // pid.
    explicit LinuxProcessTable(const QString &procRoot = QStringLiteral("/proc"));

    QList<ProcessEntry> processes() const override;
    // Scans the table anew on each call, without a cache.
    QList<qint64> findByName(const QString &exeName) const override;
    bool isRunning(qint64 pid) const override;
    bool terminate(qint64 pid) override;
    qint64 startDetached(
        const QString &program, const QStringList &arguments, const QString &workingDir = QString()) override;

private:
    // Compares the owner of the pid's directory with our user id; false also when the directory is
    // gone.
    bool isOwnedByCurrentUser(qint64 pid) const;
    QString m_procRoot;
};

} // namespace platform
