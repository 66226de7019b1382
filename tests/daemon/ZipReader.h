// Reads a zip back with minizip's reader, for checking what the daemon packed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct ZipEntry
{
    QString name;
    int method = -1; // 8: deflated
    QByteArray content;
};

// The entries in order; ok is false when the zip or an entry cannot be read.
QList<ZipEntry> readZip(const QString &zipPath, bool *ok = nullptr);
QList<ZipEntry> readZipBytes(const QByteArray &zip, bool *ok = nullptr);
QStringList zipEntryNames(const QList<ZipEntry> &entries);
