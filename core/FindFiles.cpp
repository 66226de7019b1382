#include "core/FindFiles.h"

#include <QDir>
#include <QFileInfo>

void findFiles(const QString &patternPath, QFileInfoList &out)
{
    const QFileInfo pattern(patternPath);
    QDir dir(pattern.path());
    if (pattern.fileName().isEmpty() || !dir.exists())
        return;
    // Matching ignores case, as the file systems the logs were first written on do.
    out += dir.entryInfoList(QStringList {pattern.fileName()},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
