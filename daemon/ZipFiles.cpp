#include "daemon/ZipFiles.h"

#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>

namespace {
constexpr qint64 kChunkSize = 20480;
}

bool WriteFileContentToZip(const QString &filePath, void *zip)
{
    qInfo("WriteFileContentToZip:%s", qUtf8Printable(filePath));
    // A plain read takes no lock, so the program writing the log goes on undisturbed.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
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
        const bool opened = zipOpenNewFileInZip(zip, fileName.toLocal8Bit().constData(), &info, nullptr, 0, nullptr,
                                                0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION)
            == ZIP_OK;
        const bool written = opened && WriteFileContentToZip(path, zip);
        const bool closed = opened && zipCloseFileInZip(zip) == ZIP_OK;
        if (written && closed)
            whole << path;
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        return false;
    if (completed)
        *completed = whole;
    return true;
}
