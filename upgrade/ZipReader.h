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
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    bool open(const QString &zipPath);
    // Refuses the whole package, before writing anything, when one entry name would leave the folder
    // or one entry is a link; then extracts entry by entry and stops at the first failure.
    bool extractAll(const QString &targetDir);
    void close();

private:
    std::unique_ptr<_zzip_plugin_io> m_io;
    zzip_dir *m_dir = nullptr;
    ZipCentralDirectory m_directory;
};
