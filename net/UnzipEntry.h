// Extraction of one zip entry into a folder, shared by the courseware unzip and the package deployment.
#pragma once

#include <QString>

struct zzip_dir;
struct zzip_dirent;
struct ZipEntryAttributes;

// Limits of one package, far above any real courseware or installer package (their largest file is a library of
// a few hundred MB, their entries number a few thousand). An archive beyond them is refused whole, so that a
// broken or hostile package cannot fill the disk.
constexpr qint64 kMaxZipEntrySize = 1024LL * 1024 * 1024;
constexpr int kMaxZipEntries = 20000;

// Modes of the written files: the entry's own permission bits (courseware), or those of an installed
// program: 0755 for an entry with any execute bit, 0644 for the rest (version packages).
enum class ZipEntryModes
{
    FromEntry,
    Installed,
};

// Writes one entry of an open zip under targetDir, laid out as its name says ("dist/app.js" becomes
// targetDir/dist/app.js); a name ending in "/" only creates the folder. Copies in 100 KB chunks. False
// (with a critical log line) for a name that would leave targetDir, an entry over kMaxZipEntrySize, a failed
// read, a short write or a byte count other than the entry's size; the file of a failed entry is removed.
// With the entry's attributes from the central directory it also refuses a link, checks the CRC-32 of what
// was written and gives the file the entry's Unix permission bits (never set-uid, set-gid or sticky).
bool unzipEntry(zzip_dir *dir, zzip_dirent *entry, const QString &targetDir,
    const ZipEntryAttributes *attributes = nullptr, ZipEntryModes modes = ZipEntryModes::FromEntry);

// Whether writing the entry name under targetDir stays inside it: no ".." part, no backslash, no
// absolute name, no drive letter, and no existing link on the way that resolves outside.
bool zipEntryStaysInside(const QString &targetDir, const QString &entryName);

// zziplib's open handler for our zips: the name arrives in the local 8-bit encoding and is opened as
// that file (close-on-exec). Returns the descriptor, or -1.
int zzipWideOpen(const char *name, int flags, ...);

// zziplib refuses an archive without entries as corrupt; this recognises one by its end record.
bool isEmptyZipArchive(const QString &path);
