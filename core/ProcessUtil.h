// Small process operations by executable name, on the current user's processes.
#pragma once

#include <QList>
#include <QString>

class ProcessUtil
{
public:
    ProcessUtil() = default;

    // Names compare without regard to case; "x.exe" and "x" name the same program.
    QList<qint64> pidsByExeName(const QString &exeName) const;
    bool isProcessRunning(const QString &exeName) const;
    void startDetached(const QString &path) const;
    // Ends every process of that name and waits until they are gone (at most a few seconds).
    void killProcess(const QString &exeName) const;
};
