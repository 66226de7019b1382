/*
 * Reads each zip entry into memory with its name, compression method and content. An entry that
 * cannot be opened ends the walk, while one whose data fails is still listed; both make ok false.
 */
#include "tests/daemon/ZipReader.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include <minizip/unzip.h>

QList<ZipEntry> readZip(const QString &zipPath, bool *ok)
{
    QList<ZipEntry> entries;
    if (ok)
        *ok = false;
    unzFile zip = unzOpen(QFile::encodeName(zipPath).constData());
    if (!zip)
        return entries;
    bool good = true;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info info {};
        // One byte less is offered below, so a name of 511 bytes or more still ends in a zero.
        char name[512] = {};
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(zip) != UNZ_OK) {
            good = false;
            break;
        }
        ZipEntry entry;
        entry.name = QString::fromLocal8Bit(name);
        entry.method = int(info.compression_method);
        char buffer[8192];
        int read = 0;
        while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            entry.content.append(buffer, read);
        // Closing a fully read entry also reports a checksum mismatch.
        if (read < 0 || unzCloseCurrentFile(zip) != UNZ_OK)
            good = false;
        entries << entry;
    }
    unzClose(zip);
    if (ok)
        *ok = good;
    return entries;
}

QList<ZipEntry> readZipBytes(const QByteArray &zip, bool *ok)
{
    QTemporaryFile file;
    // The flush matters because readZip() opens the file again by name.
    if (!file.open() || file.write(zip) != zip.size() || !file.flush()) {
        if (ok)
            *ok = false;
        return {};
    }
    return readZip(file.fileName(), ok);
}

QStringList zipEntryNames(const QList<ZipEntry> &entries)
{
    QStringList names;
    for (const ZipEntry &entry : entries)
        names << entry.name;
    return names;
}
