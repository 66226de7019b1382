/*
 * Unpacks a whole zip in two passes over one open directory handle: allEntriesAcceptable checks
 * every entry, then unzipEntry writes them one by one until one fails. A ZipCentralDirectory read
 * from the same path supplies the modes and CRCs for both passes. Every path through unzip() emits
 * signal_unzipFinished once, also when the constructor could not open the zip.
 */
#include "net/UnzipFileUtility.h"

#include "net/UnzipEntry.h"
#include "net/ZipCentralDirectory.h"

#include <QDebug>

namespace {

// The file-type bits of a Unix mode and the type of a symbolic link.
constexpr quint32 kFileTypeMask = 0170000;
constexpr quint32 kSymbolicLink = 0120000;

} // namespace

#include <zzip/lib.h>
#include <zzip/plugin.h>

UnzipFileUtility::UnzipFileUtility(const QString &zipPath, const QString &targetDir, QObject *parent)
    : QObject(parent)
    , m_zipPath(zipPath)
    , m_targetDir(targetDir)
    , m_io(std::make_unique<zzip_plugin_io_handlers>())
{
    // The default handlers are filled in first, then only open is replaced. m_io is a member, so
    // the handlers still exist when the destructor closes the archive.
    zzip_init_io(m_io.get(), 0);
    m_io->fd.open = &zzipWideOpen;
    // An empty path leaves both m_dir and m_isEmptyArchive unset, which unzip() reports as a
    // failure.
    if (m_zipPath.isEmpty())
        return;
    qInfo().noquote() << QStringLiteral("open zip ") + m_zipPath;
    // The local 8-bit encoding must match the decoding in zzipWideOpen, which receives this name.
    m_dir = zzip_opendir_ext_io(m_zipPath.toLocal8Bit().constData(), ZZIP_ONLYZIP, nullptr, m_io.get());
    if (!m_dir) {
        m_isEmptyArchive = isEmptyZipArchive(m_zipPath);
        if (!m_isEmptyArchive)
            qInfo().noquote() << QStringLiteral("openfile error:") + m_zipPath;
    }
}

UnzipFileUtility::~UnzipFileUtility()
{
    if (m_dir) {
        const int code = zzip_closedir(m_dir);
        m_dir = nullptr;
        qInfo().noquote() << QStringLiteral("close zip:%1").arg(code);
    }
}

void UnzipFileUtility::unzip()
{
    if (!m_dir && !m_isEmptyArchive) {
        qCritical("zip not open");
        emit signal_unzipFinished(false);
        return;
    }
    qInfo().noquote() << QStringLiteral("unzip to path:") + m_targetDir;
    // An empty archive succeeds without touching the disk; the target folder is not created.
    if (m_isEmptyArchive) {
        emit signal_unzipFinished(true);
        return;
    }
    ZipCentralDirectory directory;
    directory.read(m_zipPath);
    if (!allEntriesAcceptable(directory)) {
        emit signal_unzipFinished(false);
        return;
    }
    bool success = true;
    // The checking pass left the directory at its end; without rewinding, this loop would write
    // nothing and still report success.
    zzip_rewinddir(m_dir);
    while (ZZIP_DIRENT *entry = zzip_readdir(m_dir)) {
        // The first failure ends the run; files written by earlier entries stay in the target.
        if (!unzipEntry(m_dir, entry, m_targetDir, directory.find(QByteArray(entry->d_name ? entry->d_name : "")))) {
            success = false;
            break;
        }
    }
    emit signal_unzipFinished(success);
}

bool UnzipFileUtility::allEntriesAcceptable(const ZipCentralDirectory &directory)
{
    zzip_rewinddir(m_dir);
    int count = 0;
    while (ZZIP_DIRENT *entry = zzip_readdir(m_dir)) {
        const QString name = QString::fromUtf8(entry->d_name ? entry->d_name : "");
        if (!zipEntryStaysInside(m_targetDir, name)) {
            qCritical().noquote() << QStringLiteral("zip entry outside the target, package refused:") + name;
            return false;
        }
        // A link is refused before anything is written, not when its turn comes.
        const ZipEntryAttributes *attributes = directory.find(QByteArray(entry->d_name ? entry->d_name : ""));
        // The mask leaves only the type: 0120777 becomes 0120000, a link, while 0100644 becomes
        // 0100000.
        if (attributes && (attributes->unixMode & kFileTypeMask) == kSymbolicLink) {
            qCritical().noquote() << QStringLiteral("zip entry is a link, package refused:") + name;
            return false;
        }
        if (entry->st_size < 0 || entry->st_size > kMaxZipEntrySize) {
            qCritical().noquote()
                << QStringLiteral("zip entry too large, package refused:%1, size:%2").arg(name).arg(entry->st_size);
            return false;
        }
        // Counts before comparing, so exactly kMaxZipEntries entries pass and one more refuses the
        // package.
        if (++count > kMaxZipEntries) {
            qCritical().noquote()
                << QStringLiteral("zip has more than %1 entries, package refused").arg(kMaxZipEntries);
            return false;
        }
    }
    return true;
}
