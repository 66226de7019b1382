#include "upgrade/ZipReader.h"

#include "net/UnzipEntry.h"

#include <QDebug>

#include <sys/stat.h>
#include <zzip/lib.h>
#include <zzip/plugin.h>

ZipReader::ZipReader()
    : m_io(std::make_unique<zzip_plugin_io_handlers>())
{
    zzip_init_io(m_io.get(), 0);
    m_io->fd.open = &zzipWideOpen;
}

ZipReader::~ZipReader()
{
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
    while (ZZIP_DIRENT *entry = zzip_readdir(m_dir)) {
        const QByteArray rawName(entry->d_name ? entry->d_name : "");
        const ZipEntryAttributes *attributes = m_directory.find(rawName);
        if (!zipEntryStaysInside(targetDir, QString::fromUtf8(rawName))
            || (attributes && S_ISLNK(attributes->unixMode))) {
            qCritical().noquote() << QStringLiteral("zip entry refused, package refused:") + QString::fromUtf8(rawName);
            return false;
        }
    }
    zzip_rewinddir(m_dir);
    while (ZZIP_DIRENT *entry = zzip_readdir(m_dir)) {
        if (!unzipEntry(m_dir, entry, targetDir, m_directory.find(QByteArray(entry->d_name ? entry->d_name : ""))))
            return false;
    }
    return true;
}

void ZipReader::close()
{
    if (!m_dir)
        return;
    const int code = zzip_closedir(m_dir);
    m_dir = nullptr;
    qInfo().noquote() << QStringLiteral("close zip:%1").arg(code);
}
