// Executable file names as the operating system spells them.
#pragma once

#include <QString>

namespace platform {

// ".exe" only where the operating system wants it.
inline QString executableSuffix()
{
#ifdef Q_OS_WIN
    return QStringLiteral(".exe");
#else
    return QString();
#endif
}

inline QString executableName(const QString &baseName)
{
    return baseName + executableSuffix();
}

// The base name of an executable file name: "pelto.exe" and "pelto" both give "pelto".
inline QString executableBaseName(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return fileName.left(fileName.size() - 4);
    return fileName;
}

} // namespace platform
