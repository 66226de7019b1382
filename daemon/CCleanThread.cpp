/*
 * Prunes aged log material on a thread of its own. run() refuses an empty or relative folder, then
 * clears old run folders from a neighbouring folder and old files marked as uploaded from the log
 * folder itself. Both passes take their age test from isOldOn(), and the first deletes through
 * removeDirRecursively(). Neither pass looks at the result of a deletion, so one failure does not
 * keep the rest from being tried.
 */
#include "daemon/CCleanThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 kKeepDays = 7;
}

bool removeDirRecursively(const QString &path)
{
    const QFileInfo root(path);
    // exists() follows links and is false for a link whose target is gone, so the second test
    // keeps such a link from passing as already deleted.
    if (!root.exists() && !root.isSymLink())
        return true;
    // A link to a folder goes as a link; following it would empty its target.
    if (root.isSymLink())
        return QFile::remove(path);
    QString prefix = QDir::toNativeSeparators(path);
    if (!prefix.endsWith(QDir::separator()))
        prefix += QDir::separator();
    bool ok = true;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString entryPath = prefix + entry.fileName();
        if (entry.isSymLink() || !entry.isDir()) {
            // Permissions are changed only on a file itself, never through a link.
            if (!entry.isSymLink())
                QFile::setPermissions(entryPath, QFile::WriteOwner | QFile::ReadOwner);
            if (!QFile::remove(entryPath))
                ok = false;
        } else if (!removeDirRecursively(entryPath)) {
            // A failure is only remembered, so the remaining entries are still deleted.
            ok = false;
        }
    }
    // rmdir() takes only an empty folder, so an entry left behind above makes this fail as well.
    const bool removed = QDir().rmdir(QDir::toNativeSeparators(path));
    return ok && removed;
}

CCleanThread::CCleanThread(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("CCleanThread"));
}

void CCleanThread::start(const QString &logDirPath)
{
    m_logDirPath = logDirPath;
    QThread::start(QThread::InheritPriority);
}

void CCleanThread::run()
{
    // A relative folder would clean wherever the daemon happens to run.
    if (m_logDirPath.isEmpty() || QDir::isRelativePath(m_logDirPath))
        return;
    cleanTencentLogs();
    cleanUploadedLogs();
}

bool CCleanThread::isOld(const QString &path) const
{
    return isOldOn(path, m_today.isValid() ? m_today : QDate::currentDate());
}

bool CCleanThread::isOldOn(const QString &path, const QDate &today)
{
    const QFileInfo info(path);
    QDateTime created = info.birthTime();
    // Many file systems keep no birth time; the metadata change time is the closest.
    if (!created.isValid())
        created = info.metadataChangeTime();
    // Without a usable time the age is unknown, and the entry is kept.
    if (!created.isValid())
        return false;
    // Whole calendar days count, not hours: created on the 1st, an entry gives 7 on the 8th and
    // stays, then 8 on the 9th and goes.
    return created.date().daysTo(today) > kKeepDays;
}

void CCleanThread::cleanTencentLogs()
{
    const int slash = m_logDirPath.lastIndexOf(QLatin1Char('/'));
    // The folder sits beside the log folder: "/a/logs" gives "/a/tencentLogs".
    const QString folder = m_logDirPath.left(slash + 1) + QStringLiteral("tencentLogs");
    const QFileInfoList runs = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &run : runs) {
        if (isOld(run.filePath()))
            removeDirRecursively(run.filePath());
    }
}

void CCleanThread::cleanUploadedLogs()
{
    QDir dir(m_logDirPath);
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo &file : files) {
        if (file.fileName().contains(QLatin1String("uploaded"), Qt::CaseInsensitive) && isOld(file.filePath()))
            QFile::remove(file.filePath());
    }
}
