/*
 * Copies a folder tree over a target folder, in one of two ways. startCopyThread empties the
 * target and copies straight into it, while startCopyAndSwap fills a folder beside it and then
 * exchanges the two by rename. Both use the recursive copyDir; emptying is done by clearDir and
 * removeTree, which call each other for each folder level.
 */
#include "net/CopyDirUtility.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Removes a file or a link itself; a read-only file is made writable first where the system needs it.
void removeFileEntry(const QFileInfo &info)
{
    const QString path = info.absoluteFilePath();
    if (QFile::remove(path))
        return;
    // Changing the permissions of a link would act on the file it points to, so a link gets no
    // second try.
    if (!info.isSymLink()) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        if (QFile::remove(path))
            return;
    }
    qWarning().noquote() << QStringLiteral("remove file error:") + path;
}

void removeTree(const QString &dir)
{
    // rmdir removes only an empty folder, so the contents have to go first.
    CopyDirUtility::clearDir(dir);
    if (!QDir().rmdir(dir))
        qWarning().noquote() << QStringLiteral("remove dir error:") + dir;
}

} // namespace

CopyDirUtility::CopyDirUtility(const QString &sourceDir, const QString &targetDir, QObject *parent)
    : QObject(parent)
    , m_sourceDir(sourceDir)
    , m_targetDir(targetDir)
{ }

void CopyDirUtility::startCopyThread()
{
    // Only the contents are removed; the target folder itself stays.
    if (QDir(m_targetDir).exists())
        clearDir(m_targetDir);
    else
        QDir::root().mkpath(m_targetDir);
    copyDir(m_sourceDir, m_targetDir, true);
}

void CopyDirUtility::startCopyAndSwap()
{
    // Strips a trailing slash, so "/a/web/" gives "/a/web.copying". With the slash kept, the name
    // would be "/a/web/.copying", inside the target itself.
    const QString target = QDir::cleanPath(m_targetDir);
    const QString staging = target + QStringLiteral(".copying");
    const QString retired = target + QStringLiteral(".old");
    // Leftovers of an interrupted run would mix old files into the new copy, or block the rename
    // to the retired name.
    QDir(staging).removeRecursively();
    QDir(retired).removeRecursively();
    bool ok = QDir::root().mkpath(staging) && copyDir(m_sourceDir, staging, true);
    if (ok) {
        QDir root = QDir::root();
        const bool hadTarget = QFileInfo::exists(target);
        // The old tree is moved aside first because the target name must be free for the new one.
        // If the second rename fails, the old tree is moved back.
        if (hadTarget && !root.rename(target, retired)) {
            ok = false;
        } else if (!root.rename(staging, target)) {
            ok = false;
            if (hadTarget)
                root.rename(retired, target);
        }
    }
    if (!ok)
        qWarning().noquote() << QStringLiteral("web player copy failed, kept: ") + target;
    // After a successful swap the staging name no longer exists and the retired folder holds the
    // old tree; after a failed copy the staging folder holds the partial one.
    QDir(staging).removeRecursively();
    QDir(retired).removeRecursively();
    emit signal_copyFinished(ok);
}

bool CopyDirUtility::copyDir(const QString &sourceDir, const QString &targetDir, bool overwrite)
{
    const QDir source(sourceDir);
    if (!source.exists()) {
        qCritical().noquote() << QStringLiteral("Original resource dist directory is not exist: ") + sourceDir;
        return false;
    }
    QString sourcePath = QDir::toNativeSeparators(sourceDir);
    QString targetPath = QDir::toNativeSeparators(targetDir);
    if (!sourcePath.endsWith(QDir::separator()))
        sourcePath += QDir::separator();
    if (!targetPath.endsWith(QDir::separator()))
        targetPath += QDir::separator();

    // Without NoDotAndDotDot the recursion would enter the folder itself and its parent and never
    // end.
    const QStringList names = source.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        const QString from = sourcePath + name;
        const QString to = targetPath + name;
        const QFileInfo info(from);
        // A link to a folder takes this branch too, so the recursion never follows links and
        // cannot run in a circle. In the test below, isSymLink catches a dangling link, for which
        // exists() is false.
        if (info.isFile() || info.isSymLink()) {
            const QFileInfo existing(to);
            // QFile::copy never replaces a file, so a stale one would survive the update.
            if (overwrite && (existing.exists() || existing.isSymLink()))
                removeFileEntry(existing);
            QFile::copy(from, to);
        } else if (info.isDir()) {
            QDir().mkpath(to);
            if (!copyDir(from, to, overwrite))
                return false;
        }
    }
    return true;
}

void CopyDirUtility::clearDir(const QString &dir)
{
    const QDir folder(dir);
    // System also lists dangling links and special files; one left behind would make the later
    // rmdir fail.
    const QFileInfoList entries
        = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // isDir is also true for a link to a folder. Without the link test the contents of the
        // linked folder would be deleted.
        if (entry.isDir() && !entry.isSymLink())
            removeTree(entry.absoluteFilePath());
        else
            removeFileEntry(entry);
    }
}
