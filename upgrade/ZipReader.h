// Reads a version package with zziplib and unpacks it into a folder.
#pragma once

#include "net/ZipCentralDirectory.h"

#include <QString>

#include <memory>

struct zzip_dir;
union _zzip_plugin_io;

class ZipReader
{
public:
    // Far above any real version package (a few hundred MB unpacked); a package claiming more is
    // refused whole, as is one that would leave less than the reserve free on the target's disk.
    struct Limits
    {
        qint64 maxUnpackedBytes = 4LL * 1024 * 1024 * 1024;
        qint64 reserveBytes = 100LL * 1024 * 1024;
    };

    ZipReader();
    explicit ZipReader(const Limits &limits);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    bool open(const QString &zipPath);
    // Refuses the whole package, before writing anything, when one entry name would leave the folder,
    // one entry is a link, the entries together are over the limit or do not fit on the disk; then
    // extracts entry by entry (programs 0755, other files 0644) and stops at the first failure.
    bool extractAll(const QString &targetDir);
    void close();

private:
    std::unique_ptr<_zzip_plugin_io> m_io;
    zzip_dir *m_dir = nullptr;
    ZipCentralDirectory m_directory;
    Limits m_limits;
};
