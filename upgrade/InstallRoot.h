// The install root as the upgrade code sees it: version folders, deploy markers and the two launch
// files, with the version-name rules the deployer and the version check share.
#pragma once

#include <QString>
#include <QStringList>

// Where the upgrade code may read and write. Valid only when the program runs from a version folder
// whose parent looks like an install root (it holds config/ or the launcher), so a developer build
// in bin/ never writes launch files or deletes folders beside its build tree.
class InstallRoot
{
public:
    // The root of the running program.
    static InstallRoot ofRunningProgram();
    // The root seen from a program folder.
    static InstallRoot forProgramDir(const QString &programDir);

    bool isValid() const { return !m_path.isEmpty(); }
    // False only when the program folder has no parent folder at all.
    bool hasParent() const { return m_hasParent; }
    QString path() const { return m_path; }
    QString programDir() const { return m_programDir; }
    QString launchConfigPath() const;
    QString versionsConfigPath() const;
    QString versionDir(const QString &version) const;

private:
    QString m_programDir;
    QString m_path;
    bool m_hasParent = false;
};

// Launch modes written by UpgradeMgr::updateLaunchConfig.
enum LaunchMode : int
{
    kLaunchModeNormal = 0,
    kLaunchModeGray = 1,
    kLaunchModeGrayKeepBlackList = 2
};

// The server's versionMode text as a launch mode: "1" gives 1, "2" gives 2, anything else 0.
int launchModeFromVersionMode(const QString &versionMode);

// True when a is strictly newer than b; b with fewer than four parts counts as older than anything.
bool isNewerVersion(const QString &a, const QString &b);
// Exactly four "."-separated parts, each a decimal integer.
bool isValidVersionName(const QString &name);

// Version folder names of the install root, newest first.
QStringList listVersionFolders(const InstallRoot &root = InstallRoot::ofRunningProgram());
// The launch configuration's target when it is a valid version name, else empty.
QString readLaunchTarget(const InstallRoot &root = InstallRoot::ofRunningProgram());
// True when the version's folder holds the deploy marker.
bool isVersionDeployed(const QString &version, const InstallRoot &root = InstallRoot::ofRunningProgram());
// True when the package for the URL already lies complete in the installer download folder.
bool isPackageDownloaded(const QString &packageUrl);
// Creates the deploy marker in folder (true when this call created it); for a gray deployment
// also appends the version to grayVersions.
bool writeDeployTag(const QString &version, const QString &folder, bool isGray,
    const InstallRoot &root = InstallRoot::ofRunningProgram());
// grayVersions as one text; an unquoted "a,b" reads back as a list, so it is joined again.
QString readGrayVersions(const InstallRoot &root);
// Writes target and blackList of the launch configuration by launch mode.
void writeLaunchConfig(const QString &version, int launchMode, const InstallRoot &root);
