/*
 * Turns one directory entry of an open zip into a file or folder on disk. unzipEntry settles what
 * needs no data first (name, size, link type), then creates the folders, copies the stream in
 * chunks while keeping a byte total and a CRC, and sets the permissions last. The name check
 * stands apart so that a caller can run it over a whole package before anything is written.
 * zzipWideOpen plugs into zziplib as its open handler, and isEmptyZipArchive judges an archive by
 * its raw bytes, without the library.
 */
#include "net/UnzipEntry.h"

#include "net/ZipCentralDirectory.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>
#include <zzip/lib.h>

namespace {

constexpr qint64 kChunkSize = 102400;

// Both paths must be canonical, since the comparison is purely textual. The added slash keeps
// "/a/bc" from passing as inside "/a/b".
bool isInside(const QString &root, const QString &path)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

bool zipEntryStaysInside(const QString &targetDir, const QString &entryName)
{
    // A backslash is a separator on the other desktop platform: such a name is never a plain file name.
    if (entryName.startsWith(QLatin1Char('/')) || entryName.contains(QLatin1Char('\\')))
        return false;
    // Refuses "C:x" as well as "C:/x"; "1:x" passes, because a drive is a letter.
    if (entryName.size() >= 2 && entryName.at(1) == QLatin1Char(':') && entryName.at(0).isLetter())
        return false;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Whole parts are compared, so "a/../b" is refused while "a..b/c" is an ordinary name.
    const QStringList parts = entryName.split(separators);
    if (parts.contains(QStringLiteral("..")))
        return false;

    // A folder that does not exist yet holds no link; an existing one may, left by an earlier
    // package or put there on purpose.
    const QString root = QFileInfo(targetDir).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist.
    if (root.isEmpty())
        return true;
    QString path = root;
    // For "a/b/c.txt" this looks at root/a, root/a/b and root/a/b/c.txt. The last part counts too:
    // opening an existing link for writing would write to its target.
    for (const QString &part : entryName.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        // The link test comes before exists(), which follows links and is false for a dangling
        // one. A dangling link has an empty canonical path and is refused below.
        if (info.isSymLink()) {
            const QString resolved = info.canonicalFilePath();
            if (resolved.isEmpty() || !isInside(root, resolved))
                return false;
        } else if (!info.exists()) {
            // Nothing can exist below a missing part, so no further link is possible.
            break;
        }
    }
    return true;
}

bool unzipEntry(zzip_dir *dir, zzip_dirent *entry, const QString &targetDir, const ZipEntryAttributes *attributes,
    ZipEntryModes modes)
{
    // An entry without a name is skipped as a success, so the caller's loop goes on to the next
    // one.
    if (!entry || !entry->d_name)
        return true;
    const QString name = QString::fromUtf8(entry->d_name);
    if (name.isEmpty())
        return true;
    if (!zipEntryStaysInside(targetDir, name)) {
        qCritical().noquote() << QStringLiteral("zip entry outside the target:") + name;
        return false;
    }

    // The size is signed, so a negative one is refused too; exactly kMaxZipEntrySize still passes.
    if (entry->st_size < 0 || entry->st_size > kMaxZipEntrySize) {
        qCritical().noquote() << QStringLiteral("zip entry too large:%1, size:%2").arg(name).arg(entry->st_size);
        return false;
    }
    // A link could point anywhere; a later entry written through it would leave the folder.
    if (attributes && S_ISLNK(attributes->unixMode)) {
        qCritical().noquote() << QStringLiteral("zip entry is a link:") + name;
        return false;
    }

    const bool isFolderEntry = name.endsWith(QLatin1Char('/'));
    // "dist/js/app.js" gives the folder targetDir/dist/js and the file app.js. Keeping empty parts
    // makes "dist/" end in an empty file name, and last() has something to return for every name.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    const QString fileName = parts.last();
    QString folder = targetDir;
    for (int i = 0; i < parts.size() - 1; ++i)
        folder += QLatin1Char('/') + parts.at(i);
    if (isFolderEntry)
        folder += QLatin1Char('/') + fileName;
    // mkpath also creates the parents, so a file may come before its folder's entry, or have none.
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        qCritical().noquote() << QStringLiteral("create path error") + folder;
        return false;
    }
    if (isFolderEntry)
        return true;

    // The entry is looked up by its raw bytes, because decoding to QString may change a name that
    // is not valid UTF-8.
    ZZIP_FILE *zipFile = zzip_file_open(dir, entry->d_name, 0);
    if (!zipFile) {
        qCritical().noquote() << QStringLiteral("open zip file error:%1, code:%2").arg(name).arg(zzip_error(dir));
        return false;
    }
    const QString path = folder + QLatin1Char('/') + fileName;
    QFile file(path);
    // WriteOnly empties an existing file of that name, so after a later failure its old content is
    // gone as well.
    if (!file.open(QIODevice::WriteOnly)) {
        qCritical().noquote() << QStringLiteral("create file error") + path;
        zzip_file_close(zipFile);
        return false;
    }

    // A partial file must not pass for a good one: the entry is either whole or gone.
    const auto fail = [&](const QString &line) {
        qCritical().noquote() << line;
        file.close();
        file.remove();
        zzip_file_close(zipFile);
        return false;
    };
    std::vector<char> buffer(kChunkSize);
    qint64 total = 0;
    // This call returns the starting value that zlib's running CRC needs.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const zzip_ssize_t read = zzip_file_read(zipFile, buffer.data(), kChunkSize);
        if (read < 0)
            return fail(QStringLiteral("read zip file error:%1, code:%2").arg(name).arg(zzip_error(dir)));
        if (read == 0)
            break;
        if (file.write(buffer.data(), read) < read)
            return fail(QStringLiteral("write file error") + path);
        total += read;
        // The directory's size is what was checked against the limit; a stream that runs past it stops here.
        if (total > entry->st_size)
            return fail(QStringLiteral("zip entry size error:%1, size:%2, written more").arg(name).arg(entry->st_size));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.data()), uInt(read));
        // A short read is taken as the end of the stream. 250000 bytes arrive as 102400, 102400
        // and 45200; 204800 bytes need a third read that returns 0. A stream that ended too early
        // is caught by the total below.
        if (read < kChunkSize)
            break;
    }
    if (total != entry->st_size)
        return fail(
            QStringLiteral("zip entry size error:%1, size:%2, written:%3").arg(name).arg(entry->st_size).arg(total));
    if (attributes && crc != attributes->crc32)
        return fail(QStringLiteral("zip entry crc error:%1").arg(name));
    file.close();
    zzip_file_close(zipFile);
    // With FromEntry, 0 means that no mode is known, and the file keeps the one it was created
    // with. Installed always sets 0755 or 0644, even without attributes.
    mode_t permissions = attributes ? mode_t(attributes->unixMode & 0777) : 0;
    if (modes == ZipEntryModes::Installed)
        permissions = (permissions & 0111) ? 0755 : 0644;
    // The owner can always read and write the result: 0444 becomes 0644. A failed chmod is only
    // logged, as the content is already complete.
    if (permissions != 0 && ::chmod(QFile::encodeName(path).constData(), permissions | S_IRUSR | S_IWUSR) != 0)
        qWarning().noquote() << QStringLiteral("chmod error:") + path;
    return true;
}

int zzipWideOpen(const char *name, int flags, ...)
{
    if (!name)
        return -1;
    const QByteArray path = QFile::encodeName(QString::fromLocal8Bit(name));
    // The optional mode argument is not read; the 0 in its place counts only when flags ask to
    // create a file.
    return ::open(path.constData(), flags | O_CLOEXEC, 0);
}

bool isEmptyZipArchive(const QString &path)
{
    using namespace ZipRecords;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // An archive without entries is just the end record and its comment, so 22 to 65557 bytes.
    // This also bounds the readAll() below.
    if (size < kEndRecordSize || size > kEndRecordSize + kMaxCommentSize)
        return false;
    const QByteArray bytes = file.readAll();
    const int at = findEndRecord(bytes);
    if (at < 0)
        return false;
    // No entries, no directory, and the comment ends the file: nothing else is hidden in it.
    const char *p = bytes.constData() + at;
    // With the record at 0 and a comment length of 8, the file must be exactly 0 + 22 + 8 = 30
    // bytes long.
    return le16(p + 8) == 0 && le16(p + 10) == 0 && le32(p + 12) == 0
        && at + kEndRecordSize + le16(p + 20) == bytes.size();
}
