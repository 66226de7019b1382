// Packs log files into one zip with minizip: one deflated entry per file, under its bare name.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Copies the file into the entry now open in zip (a minizip handle); false when the file
// could not be opened or read to its end, or a write into the entry failed. Only a regular file of
// this user is read: a link or another user's file put into the log folder is refused.
bool WriteFileContentToZip(const QString &filePath, void *zip);

// Creates the zip at zipPath with one entry per path. False when the list is empty or the zip
// cannot be created or closed. completed receives the paths whose entries are whole; a file that
// failed keeps an entry in the zip but is not among them.
bool AddFileToZip(const QStringList &filePaths, const QString &zipPath, QStringList *completed = nullptr);

// Whether the path is a regular file (not a link) owned by this user.
bool isOwnRegularFile(const QString &path);

// The bytes each entry takes in the zip (compressed data and its records), by entry name; empty
// when the zip cannot be read.
QHash<QString, qint64> zipEntryCosts(const QString &zipPath);
