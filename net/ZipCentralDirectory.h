// What zziplib's directory does not keep of a zip entry: its CRC-32 and its Unix mode.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

struct ZipEntryAttributes
{
    quint32 crc32 = 0;
    quint32 unixMode = 0; // st_mode bits; 0 when the entry was not made on a Unix host
};

// Reading a zip's little-endian records.
namespace ZipRecords {

// End-of-central-directory record: signature, then disk numbers, entry counts, directory size and
// offset, and the comment length; a comment of up to 64 KB may follow it.
constexpr int kEndRecordSize = 22;
constexpr int kMaxCommentSize = 0xFFFF;

quint16 le16(const char *p);
quint32 le32(const char *p);
// The offset of the last end record in bytes (a zip's tail), or -1 when there is none.
int findEndRecord(const QByteArray &bytes);

} // namespace ZipRecords

// The central directory of a zip file, by raw entry name. Reads only the directory records, never
// entry data; a malformed or truncated directory gives an empty table (and a warning line).
class ZipCentralDirectory
{
public:
    bool read(const QString &zipPath);
    // Null when the entry is unknown.
    const ZipEntryAttributes *find(const QByteArray &rawName) const;
    int size() const { return m_entries.size(); }

private:
    QHash<QByteArray, ZipEntryAttributes> m_entries;
};
