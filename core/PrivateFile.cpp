/*
 * Opens files and makes folders with owner-only permissions, whatever the umask is.
 */
#include "core/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFile {

bool open(QFile &file, QIODevice::OpenMode mode)
{
    // O_TRUNC is set only when the caller passes Truncate. WriteOnly alone therefore keeps the old
    // bytes beyond what is newly written.
    int flags = O_CREAT | O_CLOEXEC;
    flags |= (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    if (mode & QIODevice::Truncate)
        flags |= O_TRUNC;
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), flags, 0600);
    if (fd < 0)
        return false;
    // The umask only narrows the creation mode; a file of an earlier version may be wider.
    ::fchmod(fd, 0600);
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

void makeDir(const QString &path)
{
    if (!QFileInfo::exists(path))
        QDir::root().mkpath(path);
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    // lstat does not follow links, so a symbolic link fails the folder test and is left alone.
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 07777) != 0700)
        ::chmod(native.constData(), 0700);
}

} // namespace PrivateFile
