/*
 * Builds a table of CRCs and Unix modes from a zip's central directory. read() finds the end
 * record in the file's tail, takes the directory's size and offset from it, and walks the entry
 * records. The little-endian helpers work byte by byte, so neither host byte order nor alignment
 * matters.
 */
#include "net/ZipCentralDirectory.h"

#include <QDebug>
#include <QFile>

namespace ZipRecords {

quint16 le16(const char *p)
{
    // char may be signed; without the casts, a byte from 0x80 up would spread its sign into the
    // high bits.
    return static_cast<quint16>(static_cast<quint8>(p[0]) | (static_cast<quint8>(p[1]) << 8));
}

quint32 le32(const char *p)
{
    return static_cast<quint32>(le16(p)) | (static_cast<quint32>(le16(p + 2)) << 16);
}

int findEndRecord(const QByteArray &bytes)
{
    constexpr quint32 kEndSignature = 0x06054b50u;
    int at = bytes.size() - kEndRecordSize;
    // Going backwards from the last place where a whole record fits finds the last signature
    // first.
    while (at >= 0 && le32(bytes.constData() + at) != kEndSignature)
        --at;
    return at;
}

} // namespace ZipRecords

namespace {

using namespace ZipRecords;

constexpr quint32 kEntrySignature = 0x02014b50u;
constexpr int kEntryRecordSize = 46;
constexpr int kUnixHost = 3;

} // namespace

bool ZipCentralDirectory::read(const QString &zipPath)
{
    // Cleared first, so each early return leaves an empty table rather than that of an earlier
    // file.
    m_entries.clear();
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < kEndRecordSize)
        return false;
    const qint64 tailSize = qMin<qint64>(size, kEndRecordSize + kMaxCommentSize);
    if (!file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    if (tail.size() != tailSize)
        return false;
    const int at = findEndRecord(tail);
    if (at < 0) {
        qWarning("zip directory: no end record");
        return false;
    }
    const char *end = tail.constData() + at;
    const quint32 directorySize = le32(end + 12);
    const quint32 directoryOffset = le32(end + 16);
    // Turns the position in the tail into one in the file: with 100000 bytes the tail starts at
    // 34443, and at = 65535 gives 99978.
    const qint64 endOffset = size - tailSize + at;
    // The sum is taken in 64 bits, since two 32-bit values could wrap around.
    if (qint64(directoryOffset) + directorySize > endOffset) {
        qWarning("zip directory: out of bounds");
        return false;
    }
    if (!file.seek(directoryOffset))
        return false;
    const QByteArray directory = file.read(directorySize);
    if (directory.size() != int(directorySize))
        return false;

    // Filled apart from m_entries, so a truncated record does not leave half a table.
    QHash<QByteArray, ZipEntryAttributes> entries;
    int pos = 0;
    while (pos + kEntryRecordSize <= directory.size()) {
        const char *p = directory.constData() + pos;
        // Another signature ends the walk without an error, and the entries read so far are kept.
        if (le32(p) != kEntrySignature)
            break;
        const int nameLength = le16(p + 28);
        const int extraLength = le16(p + 30);
        const int commentLength = le16(p + 32);
        const int recordSize = kEntryRecordSize + nameLength + extraLength + commentLength;
        if (pos + recordSize > directory.size()) {
            qWarning("zip directory: truncated entry record");
            return false;
        }
        ZipEntryAttributes attributes;
        attributes.crc32 = le32(p + 16);
        // Only a Unix host keeps the mode in the upper half of this field: 0x81A40000 gives
        // 0x81A4, which is 0100644.
        if ((le16(p + 4) >> 8) == kUnixHost)
            attributes.unixMode = le32(p + 38) >> 16;
        // For a repeated name the last record wins.
        entries.insert(QByteArray(p + kEntryRecordSize, nameLength), attributes);
        pos += recordSize;
    }
    m_entries = entries;
    return true;
}

const ZipEntryAttributes *ZipCentralDirectory::find(const QByteArray &rawName) const
{
    // The pointer leads into the table and is good only until the next read().
    const auto it = m_entries.constFind(rawName);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}
