// Every folder and file location the program uses; folder getters create the folder on demand.
#pragma once

#include <QString>

// Roots
QString applicationDir();
QString installRootDir();
QString dataRootDir();

// Helpers
QString joinPath(const QString &folder, const QString &name);
void ensureDirExists(const QString &path);

// Program folder
QString resourcesDir();
QString languagesDocPath();

// Install root
QString versionsConfigPath();
QString launchConfigPath();
QString launcherPath();

// Data root
QString logDir();
QString cutImageDir();
QString downloadResourceDir();
QString imageDownloadDir();
QString installerDownloadDir();
QString mouseLogDir();
QString tencentLogsDir();
QString recordingFilePath();
QString resourceConfigIniPath();
QString courseResourceDir();
QString resourceDirFor(const QString &name);
QString animationDir();
QString animationClassDir();
QString animationIndexHtmlPath();
