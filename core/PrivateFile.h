// Files and folders that only the user may read: the logs and crash records hold personal data.
#pragma once

#include <QIODevice>
#include <QString>

class QFile;

namespace PrivateFile {

// Opens file (its name set) for writing, creating it 0600; an existing file is made 0600 too.
// The mode does not depend on the umask.
bool open(QFile &file, QIODevice::OpenMode mode);

// Creates the folder (and missing parents) and makes it 0700 when it is the user's.
void makeDir(const QString &path);

} // namespace PrivateFile
