#include "platform/os/LinuxProcessTable.h"

#include "platform/os/ExecutableName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <string>
#include <vector>

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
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
    // Runs before the first window on every start, over every process of the user (hundreds on a
    // desktop): plain system calls on a directory handle, no per-entry file objects.
    QList<ProcessEntry> result;
    const QByteArray root = QFile::encodeName(m_procRoot);
    DIR *dir = ::opendir(root.constData());
    if (!dir)
        return result;
    const int dirFd = ::dirfd(dir);
    std::vector<std::string> entries;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9')
            entries.emplace_back(entry->d_name);
    }
    // The order the list has always had: by name.
    std::sort(entries.begin(), entries.end());
    const uid_t self = ::getuid();
    char target[PATH_MAX];
    for (const std::string &entry : entries) {
        bool ok = false;
        const qint64 pid = QByteArray::fromRawData(entry.data(), int(entry.size())).toLongLong(&ok);
        struct stat st
        {
        };
        if (!ok || pid <= 0 || ::fstatat(dirFd, entry.c_str(), &st, 0) != 0 || st.st_uid != self)
            continue;
        ProcessEntry pe;
        pe.pid = pid;
        // The exe link carries the full file name; comm is cut at 15 characters.
        const std::string link = entry + "/exe";
        const ssize_t length = ::readlinkat(dirFd, link.c_str(), target, sizeof target);
        const bool hasNoExe = length < 0 && errno == ENOENT;
        if (length > 0 && size_t(length) < sizeof target) {
            QString path = QFile::decodeName(QByteArray(target, int(length)));
            if (QDir::isRelativePath(path))
                path = QDir::cleanPath(
                    m_procRoot + QLatin1Char('/') + QString::fromStdString(entry) + QLatin1Char('/') + path);
            pe.exePath = stripDeleted(path);
            pe.exeName = QFileInfo(pe.exePath).fileName();
        } else if (!hasNoExe) {
            // Kernel threads and zombies have no exe link and an empty command line either.
            pe.exeName = nameFromCmdline(m_procRoot + QLatin1Char('/') + QString::fromStdString(entry));
        }
        if (pe.exeName.isEmpty())
            continue; // kernel threads and processes that went away meanwhile
        result.append(pe);
    }
    ::closedir(dir);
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
