#include "platform/os/LinuxProcessTable.h"

#include "platform/os/ExecutableName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

// The kernel appends " (deleted)" to the link of an executable replaced on disk (an upgrade
// does exactly that); the process is still the same program.
QString stripDeleted(QString path)
{
    static const QLatin1String kDeleted(" (deleted)");
    if (path.endsWith(kDeleted))
        path.chop(kDeleted.size());
    return path;
}

// argv[0] from cmdline, for processes whose exe link cannot be read.
QString nameFromCmdline(const QString &procDir)
{
    QFile f(procDir + QStringLiteral("/cmdline"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray data = f.read(4096);
    const int end = data.indexOf('\0');
    const QByteArray argv0 = end >= 0 ? data.left(end) : data;
    return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
}

} // namespace

LinuxProcessTable::LinuxProcessTable(const QString &procRoot)
    : m_procRoot(procRoot)
{ }

bool LinuxProcessTable::isOwnedByCurrentUser(qint64 pid) const
{
    struct stat st
    {
    };
    const QByteArray dir = QFile::encodeName(m_procRoot + QLatin1Char('/') + QString::number(pid));
    if (::stat(dir.constData(), &st) != 0)
        return false;
    return st.st_uid == ::getuid();
}

QList<ProcessEntry> LinuxProcessTable::processes() const
{
    QList<ProcessEntry> result;
    const QStringList entries = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid <= 0 || !isOwnedByCurrentUser(pid))
            continue;
        const QString procDir = m_procRoot + QLatin1Char('/') + entry;
        ProcessEntry pe;
        pe.pid = pid;
        // The exe link carries the full file name; comm is cut at 15 characters.
        const QString target = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
        if (!target.isEmpty()) {
            pe.exePath = stripDeleted(target);
            pe.exeName = QFileInfo(pe.exePath).fileName();
        } else {
            pe.exeName = nameFromCmdline(procDir);
        }
        if (pe.exeName.isEmpty())
            continue; // kernel threads and processes that went away meanwhile
        result.append(pe);
    }
    return result;
}

QList<qint64> LinuxProcessTable::findByName(const QString &exeName) const
{
    const QString wanted = executableBaseName(exeName);
    QList<qint64> pids;
    const QList<ProcessEntry> all = processes();
    for (const ProcessEntry &pe : all) {
        if (executableBaseName(pe.exeName) == wanted)
            pids.append(pe.pid);
    }
    return pids;
}

bool LinuxProcessTable::isRunning(qint64 pid) const
{
    if (pid <= 0 || !isOwnedByCurrentUser(pid))
        return false;
    // A zombie has exited; it only waits for its parent to reap it.
    QFile f(m_procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.read(512);
    const int close = stat.lastIndexOf(')');
    if (close >= 0 && close + 2 < stat.size() && stat.at(close + 2) == 'Z')
        return false;
    return true;
}

bool LinuxProcessTable::terminate(qint64 pid)
{
    if (pid <= 0 || !isOwnedByCurrentUser(pid))
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

qint64 LinuxProcessTable::startDetached(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, workingDir, &pid))
        return 0;
    return pid;
}

} // namespace platform
