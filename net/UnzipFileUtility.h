// Unpacks a downloaded zip package (H5 courseware) into a folder on the worker thread it is moved to.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ZipCentralDirectory;
struct zzip_dir;
union _zzip_plugin_io;

// The zip stays open from construction to destruction. unzip() checks every entry name, type and size before
// it writes anything: one name that would leave the target, or one link, refuses the whole package.
class UnzipFileUtility : public QObject
{
    Q_OBJECT
public:
    UnzipFileUtility(const QString &zipPath, const QString &targetDir, QObject *parent = nullptr);
    ~UnzipFileUtility() override;

public slots:
    void unzip();

signals:
    void signal_unzipFinished(bool success);

private:
    // Every name stays inside the target, no entry is a link, and the package is within the size and
    // count limits.
    bool allEntriesAcceptable(const ZipCentralDirectory &directory);

    QString m_zipPath;
    QString m_targetDir;
    std::unique_ptr<_zzip_plugin_io> m_io;
    zzip_dir *m_dir = nullptr;
    bool m_isEmptyArchive = false;
};
