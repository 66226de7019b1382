/*
 * Works out where the program finds and keeps its files, starting from three roots: the
 * executable's folder, that folder's parent and the user's data folder. The named folders go
 * through folderIn or privateFolderIn, which create a missing folder before returning its path.
 * Getters for single files build the name and never create the file itself. Nothing is cached, so
 * a folder deleted while the program runs comes back with the next call of its getter.
 */
#include "core/Paths.h"

#include "core/BuiltinSettings.h"
#include "core/PrivateFile.h"
#include "platform/os/ExecutableName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString folderIn(const QString &base, const QString &name)
{
    const QString path = joinPath(base, name);
    ensureDirExists(path);
    return path;
}

// A folder only the user may read: what the helper uploads.
QString privateFolderIn(const QString &base, const QString &name)
{
    const QString path = joinPath(base, name);
    // makeDir also checks the mode of a folder that already exists, so one that was made wider is
    // narrowed again on the next call.
    PrivateFile::makeDir(path);
    return path;
}

} // namespace

QString applicationDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Start-up looks for a previous instance before the application object exists.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString installRootDir()
{
    // The install root is the parent of the executable's folder: /opt/app/bin gives /opt/app.
    QDir dir(applicationDir());
    dir.cdUp();
    return dir.absolutePath();
}

QString dataRootDir()
{
    // Qt builds this location from the organization and application names, so a call made before
    // they are set can give a different folder from later calls.
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    if (locations.isEmpty())
        return applicationDir();
    return locations.first();
}

QString joinPath(const QString &folder, const QString &name)
{
    // An absolute name wins over the folder; a relative one may have several parts, as in
    // config/LaunchConfig.ini.
    return QFileInfo(QDir(folder), name).absoluteFilePath();
}

void ensureDirExists(const QString &path)
{
    // mkpath creates missing parents too, which names such as download/resource need.
    if (!QFileInfo::exists(path))
        QDir::root().mkpath(path);
}

QString resourcesDir()
{
    return folderIn(applicationDir(), QStringLiteral("resources"));
}

QString languagesDocPath()
{
    return applicationDir() + QStringLiteral("/language/languagesdoc.xml");
}

QString versionsConfigPath()
{
    return joinPath(installRootDir(), QStringLiteral("config/VersionsConfig.ini"));
}

QString launchConfigPath()
{
    return joinPath(installRootDir(), QStringLiteral("config/LaunchConfig.ini"));
}

QString launcherPath()
{
    const QString base = isStudentRole() ? QStringLiteral("Kestrane") : QStringLiteral("Tolvarin");
    return joinPath(installRootDir(), platform::executableName(base));
}

QString logDir()
{
    // The helper uploads the logs; nobody else on the machine reads them.
    return privateFolderIn(dataRootDir(), QStringLiteral("log2"));
}

QString cutImageDir()
{
    return folderIn(dataRootDir(), QStringLiteral("cutImage"));
}

QString downloadResourceDir()
{
    return folderIn(dataRootDir(), QStringLiteral("download/resource"));
}

QString imageDownloadDir()
{
    return folderIn(dataRootDir(), QStringLiteral("download/image"));
}

QString installerDownloadDir()
{
    return folderIn(dataRootDir(), QStringLiteral("download/installer"));
}

QString mouseLogDir()
{
    // Speaking-time records of a class, uploaded like the logs: the user's alone.
    return privateFolderIn(dataRootDir(), QStringLiteral("MouseLog"));
}

QString tencentLogsDir()
{
    return folderIn(dataRootDir(), QStringLiteral("tencentLogs"));
}

QString recordingFilePath()
{
    // The recording folder exists after this call, but the wav file may not.
    return joinPath(folderIn(dataRootDir(), QStringLiteral("recording")), QStringLiteral("recording.wav"));
}

QString resourceConfigIniPath()
{
    return dataRootDir() + QStringLiteral("/resourceConfig.ini");
}

QString courseResourceDir()
{
    return downloadResourceDir();
}

QString resourceDirFor(const QString &name)
{
    Q_UNUSED(name)
    return downloadResourceDir();
}

QString animationDir()
{
    return folderIn(downloadResourceDir(), QStringLiteral("animation"));
}

QString animationClassDir()
{
    return folderIn(downloadResourceDir(), QStringLiteral("animation/class"));
}

QString animationIndexHtmlPath()
{
    // This creates download/resource at most, not animation/dist below it.
    return joinPath(downloadResourceDir(), QStringLiteral("animation/dist/index.html"));
}
