/*
 * Opens a zip through zziplib and unpacks it in two passes over the same directory handle. The
 * first pass only checks names, links and sizes, the free space is tested next, and the second
 * pass writes. open() must succeed before extractAll(), and both the destructor and a new open()
 * close the previous archive.
 */
#include "upgrade/ZipReader.h"

#include "net/UnzipEntry.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>
#include <zzip/lib.h>
#include <zzip/plugin.h>

namespace {

// The disk the folder will be on: that of its nearest existing parent.
qint64 freeBytesFor(const QString &targetDir)
{
    // With only /data existing, /data/a/b climbs to /data/a and then to /data, because a folder
    // not yet created has no storage to ask about.
    QString path = QFileInfo(targetDir).absoluteFilePath();
    while (!QFileInfo::exists(path) && path != QDir::rootPath())
        path = QFileInfo(path).absolutePath();
    const QStorageInfo storage(path);
    // -1 stands for an unknown amount; extractAll then skips the space check.
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

} // namespace

ZipReader::ZipReader()
    : ZipReader(Limits())
{ }

ZipReader::ZipReader(const Limits &limits)
    : m_io(std::make_unique<zzip_plugin_io_handlers>())
    , m_limits(limits)
{
    // This fills in the default handlers, so it has to come before the open handler is replaced.
    zzip_init_io(m_io.get(), 0);
    m_io->fd.open = &zzipWideOpen;
}

ZipReader::~ZipReader()
{
    // Runs before the members are destroyed, so the handlers in m_io still exist while zziplib
    // closes the archive.
    close();
}

bool ZipReader::open(const QString &zipPath)
{
    close();
    if (zipPath.isEmpty())
        return false;
    qInfo().noquote() << QStringLiteral("open zip ") + zipPath;
    m_dir = zzip_opendir_ext_io(zipPath.toLocal8Bit().constData(), ZZIP_ONLYZIP, nullptr, m_io.get());
    if (!m_dir) {
        qInfo().noquote() << QStringLiteral("openfile error:") + zipPath;
        return false;
    }
    if (!m_directory.read(zipPath))
        qWarning().noquote() << QStringLiteral("zip directory unreadable, no modes or checksums:") + zipPath;
    return true;
}

bool ZipReader::extractAll(const QString &targetDir)
{
    if (!m_dir) {
        qCritical("zip not open");
        return false;
    }
    qInfo().noquote() << QStringLiteral("unzip to path:") + targetDir;
    zzip_rewinddir(m_dir);
    // Each entry writes no more than its size says (unzipEntry stops there), so the sum bounds the whole.
    qint64 total = 0;
    while (ZZIP_DIRENT *entry = zzip_readdir(m_dir)) {
        const QByteArray rawName(entry->d_name ? entry->d_name : "");
        const ZipEntryAttributes *attributes = m_directory.find(rawName);
        if (!zipEntryStaysInside(targetDir, QString::fromUtf8(rawName))
            || (attributes && S_ISLNK(attributes->unixMode))) {
            qCritical().noquote() << QStringLiteral("zip entry refused, package refused:") + QString::fromUtf8(rawName);
            return false;
        }
        // The running total is tested before each addition, so it can pass the limit by one entry
        // at most; the check after the loop catches the last one.
        if (entry->st_size < 0 || entry->st_size > kMaxZipEntrySize || total > m_limits.maxUnpackedBytes) {
            qCritical().noquote()
                << QStringLiteral("package larger than %1 bytes unpacked, refused").arg(m_limits.maxUnpackedBytes);
            return false;
        }
        total += entry->st_size;
    }
    if (total > m_limits.maxUnpackedBytes) {
        qCritical().noquote()
            << QStringLiteral("package larger than %1 bytes unpacked, refused").arg(m_limits.maxUnpackedBytes);
        return false;
    }
    const qint64 available = freeBytesFor(targetDir);
    // With a reserve of 100 MB and 150 MB free, a 60 MB package is refused, since only 50 MB may
    // be used.
    if (available >= 0 && available - m_limits.reserveBytes < total) {
        qCritical().noquote()
            << QStringLiteral("not enough free space for the package: needs %1, free %2").arg(total).arg(available);
        return false;
    }
    // The checking pass left the cursor at the end; without rewinding, nothing would be extracted.
    zzip_rewinddir(m_dir);
    while (ZZIP_DIRENT *entry = zzip_readdir(m_dir)) {
        if (!unzipEntry(m_dir, entry, targetDir, m_directory.find(QByteArray(entry->d_name ? entry->d_name : "")),
                ZipEntryModes::Installed))
            return false;
    }
    return true;
}

void ZipReader::close()
{
    if (!m_dir)
        return;
    const int code = zzip_closedir(m_dir);
    // Cleared so that a second close() does nothing.
    m_dir = nullptr;
    qInfo().noquote() << QStringLiteral("close zip:%1").arg(code);
}
