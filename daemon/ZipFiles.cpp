/*
 * Packs files into a zip and measures the entries of a finished one. AddFileToZip() opens an entry
 * per path, lets WriteFileContentToZip() fill it and closes it before the next, so one unreadable
 * file does not stop the others. Owner and file type are tested there on the open descriptor,
 * while isOwnRegularFile() tests a path ahead of time. zipEntryCosts() reads a closed zip back, so
 * a caller can choose entries by size.
 */
#include "daemon/ZipFiles.h"

#include <QFile>
#include <QFileInfo>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kChunkSize = 20480;
// A local header and a central directory record around each entry, besides the name twice.
constexpr qint64 kEntryRecordBytes = 30 + 46;

bool isOwnRegular(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}
} // namespace

bool isOwnRegularFile(const QString &path)
{
    struct stat info = {};
    // lstat() looks at a link itself, not its target, so a link fails the test, as does a path
    // that does not exist.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && isOwnRegular(info);
}

QHash<QString, qint64> zipEntryCosts(const QString &zipPath)
{
    QHash<QString, qint64> costs;
    unzFile zip = unzOpen(QFile::encodeName(zipPath).constData());
    if (!zip)
        return costs;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info info = {};
        char name[1024] = {};
        // One byte less than the buffer keeps the zero at the end of a long name.
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // The name is stored in both records: 1000 compressed bytes under a 20-byte name cost 1000
        // + 76 + 40 = 1116.
        costs.insert(QString::fromLocal8Bit(name),
            qint64(info.compressed_size) + kEntryRecordBytes + 2 * qint64(info.size_filename));
    }
    unzClose(zip);
    return costs;
}

bool WriteFileContentToZip(const QString &filePath, void *zip)
{
    qInfo("WriteFileContentToZip:%s", qUtf8Printable(filePath));
    // A plain read takes no lock, so the program writing the log goes on undisturbed. The file is
    // checked once open, so it cannot be swapped for a link in between; O_NONBLOCK keeps a FIFO
    // from blocking the open.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info = {};
    QFile file;
    // The order counts: fstat() needs a valid descriptor, and QFile takes it over, to close it in
    // its destructor, once the last test succeeds; until then it is closed by hand below.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !isOwnRegular(info)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        qCritical("open file:%s failed", qUtf8Printable(filePath));
        return false;
    }
    QByteArray buffer(int(kChunkSize), Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), kChunkSize);
        if (read < 0) {
            qCritical("ferror");
            return false;
        }
        if (read == 0)
            return true;
        if (zipWriteInFileInZip(static_cast<zipFile>(zip), buffer.constData(), unsigned(read)) != ZIP_OK)
            return false;
    }
}

bool AddFileToZip(const QStringList &filePaths, const QString &zipPath, QStringList *completed)
{
    if (filePaths.isEmpty())
        return false;
    zipFile zip = zipOpen(QFile::encodeName(zipPath).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    QStringList whole;
    for (const QString &path : filePaths) {
        qInfo("AddFileToZip:%s", qUtf8Printable(path));
        if (path.isEmpty())
            continue;
        const QString fileName = QFileInfo(path).fileName();
        qInfo("strFileName:%s", qUtf8Printable(fileName));
        // No date, no attributes, no extra fields, no comment.
        zip_fileinfo info = {};
        const bool opened = zipOpenNewFileInZip(zip, fileName.toLocal8Bit().constData(), &info, nullptr, 0, nullptr, 0,
                                nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION)
            == ZIP_OK;
        const bool written = opened && WriteFileContentToZip(path, zip);
        // Closed also after a failed write, so that the next entry can be opened; the failed one
        // stays in the zip but not in the list.
        const bool closed = opened && zipCloseFileInZip(zip) == ZIP_OK;
        if (written && closed)
            whole << path;
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        return false;
    // Reached on success only; after an earlier return the caller's list is untouched.
    if (completed)
        *completed = whole;
    return true;
}
