// Packs log files into one zip with minizip: one deflated entry per file, under its bare name.
#pragma once

#include <QString>
#include <QStringList>

// Copies the file into the entry now open in zip (a minizip handle); false when the file
// could not be opened or read to its end, or a write into the entry failed.
bool WriteFileContentToZip(const QString &filePath, void *zip);

// Creates the zip at zipPath with one entry per path. False when the list is empty or the zip
// cannot be created or closed. completed receives the paths whose entries are whole; a file that
// failed keeps an entry in the zip but is not among them.
bool AddFileToZip(const QStringList &filePaths, const QString &zipPath, QStringList *completed = nullptr);
