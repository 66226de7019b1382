/*
 * Works out whether a program folder sits inside a versioned install, and reads and writes the
 * state kept there: version folders, deploy markers and two ini files. An InstallRoot is built
 * first and passed to the other functions, which do nothing or return empty when it is not valid.
 * Gray versions accumulate in VersionsConfig.ini through writeDeployTag, and writeLaunchConfig
 * later copies that list into LaunchConfig.ini as the black list. A version becomes the launch
 * target only once its deploy marker exists.
 */
#include "upgrade/InstallRoot.h"

#include "core/Paths.h"
#include "net/HttpUtil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

const QString kDeployMarker = QStringLiteral("deploy.s");
const QString kTargetKey = QStringLiteral("target");
const QString kBlackListKey = QStringLiteral("blackList");
const QString kGrayVersionsKey = QStringLiteral("grayVersions");

QString launcherFileName()
{
    return QFileInfo(launcherPath()).fileName();
}

} // namespace

InstallRoot InstallRoot::ofRunningProgram()
{
    return forProgramDir(applicationDir());
}

InstallRoot InstallRoot::forProgramDir(const QString &programDir)
{
    InstallRoot root;
    root.m_programDir = QDir::cleanPath(QFileInfo(programDir).absoluteFilePath());
    QDir parent(root.m_programDir);
    root.m_hasParent = !parent.isRoot() && parent.cdUp();
    if (!root.m_hasParent)
        return root;
    const bool looksInstalled = QFileInfo(parent.filePath(QStringLiteral("config"))).isDir()
        || QFileInfo::exists(parent.filePath(launcherFileName()));
    if (isValidVersionName(QFileInfo(root.m_programDir).fileName()) && looksInstalled)
        root.m_path = parent.absolutePath();
    return root;
}

QString InstallRoot::launchConfigPath() const
{
    return isValid() ? joinPath(m_path, QStringLiteral("config/LaunchConfig.ini")) : QString();
}

QString InstallRoot::versionsConfigPath() const
{
    return isValid() ? joinPath(m_path, QStringLiteral("config/VersionsConfig.ini")) : QString();
}

// Joins the name as given, so check it with isValidVersionName first, as isVersionDeployed does.
QString InstallRoot::versionDir(const QString &version) const
{
    return isValid() ? joinPath(m_path, version) : QString();
}

// Anything other than "1" or "2", the empty string included, means a normal launch.
int launchModeFromVersionMode(const QString &versionMode)
{
    if (versionMode == QLatin1String("1"))
        return kLaunchModeGray;
    if (versionMode == QLatin1String("2"))
        return kLaunchModeGrayKeepBlackList;
    return kLaunchModeNormal;
}

bool isNewerVersion(const QString &a, const QString &b)
{
    const QStringList partsA = a.split(QLatin1Char('.'));
    const QStringList partsB = b.split(QLatin1Char('.'));
    if (partsB.size() < 4)
        return true; // an unreadable current version is older than anything
    if (partsA.size() != 4 || partsB.size() != 4) {
        qCritical() << "version parts size incorrect";
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        const qlonglong partA = partsA.at(i).toLongLong();
        const qlonglong partB = partsB.at(i).toLongLong();
        if (partA != partB)
            return partA > partB;
    }
    return false;
}

// Requires exactly four dot-separated parts that each parse as a decimal int, so "1.2.3",
// "1.2.3.x" and "1..2.3" are refused.
bool isValidVersionName(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    return std::all_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        bool ok = false;
        part.toInt(&ok, 10);
        return ok;
    });
}

QStringList listVersionFolders(const InstallRoot &root)
{
    if (!root.isValid()) {
        qInfo().noquote()
            << QStringLiteral("<Upgrade> not run from an install root, no version folders:%1").arg(root.programDir());
        return {};
    }
    // Filtering has to come before sorting: isNewerVersion returns true for any right-hand name
    // with fewer than four parts, which is no consistent order for a sort.
    QStringList names = QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const QString &name) { return !isValidVersionName(name); }),
        names.end());
    // Newest first.
    std::stable_sort(names.begin(), names.end(), isNewerVersion);
    return names;
}

QString readLaunchTarget(const InstallRoot &root)
{
    if (!root.isValid())
        return QString();
    const QSettings launch(root.launchConfigPath(), QSettings::IniFormat);
    const QString target = launch.value(kTargetKey).toString();
    // A missing, cleared or malformed target reads as no target.
    return isValidVersionName(target) ? target : QString();
}

bool isVersionDeployed(const QString &version, const InstallRoot &root)
{
    if (!root.hasParent()) {
        qCritical() << "get root dir error";
        return false;
    }
    if (!root.isValid()) {
        qInfo().noquote() << QStringLiteral("<Upgrade> not run from an install root, version %1 not deployed:%2")
                                 .arg(version, root.programDir());
        return false;
    }
    // The version comes from the server; only a plain version name may become a folder path.
    if (!isValidVersionName(version))
        return false;
    return QFileInfo::exists(joinPath(root.versionDir(version), kDeployMarker));
}

// Tests only that the local file for this URL exists; its contents are not examined.
bool isPackageDownloaded(const QString &packageUrl)
{
    return QFileInfo::exists(localFilePathForUrl(packageUrl, installerDownloadDir()));
}

QString readGrayVersions(const InstallRoot &root)
{
    if (!root.isValid())
        return QString();
    const QSettings versions(root.versionsConfigPath(), QSettings::IniFormat);
    // QSettings reads unquoted commas in an ini value as a list and a quoted value as one string.
    // Going through toStringList handles both, so either form comes back as "a,b".
    return versions.value(kGrayVersionsKey).toStringList().join(QLatin1Char(','));
}

// The result reports only whether the marker was newly created. The gray list is updated
// independently, even when the marker already existed or could not be opened.
bool writeDeployTag(const QString &version, const QString &folder, bool isGray, const InstallRoot &root)
{
    bool created = false;
    QFile marker(joinPath(folder, kDeployMarker));
    if (marker.exists()) {
        qCritical() << "tag file exists";
    } else if (marker.open(QIODevice::WriteOnly)) {
        marker.close();
        created = true;
    } else {
        qCritical() << "create tag file error";
    }

    if (isGray) {
        if (!root.isValid()) {
            qInfo().noquote() << QStringLiteral("<Upgrade> not run from an install root, grayVersions untouched:%1")
                                     .arg(root.programDir());
            return created;
        }
        QString gray = readGrayVersions(root);
        qInfo().noquote() << "upgrade grayVersions:" << gray;
        if (!gray.isEmpty())
            gray += QLatin1Char(',');
        gray += version;
        qInfo().noquote() << "upgrade grayVersions:" << gray;
        QSettings versions(root.versionsConfigPath(), QSettings::IniFormat);
        versions.setValue(kGrayVersionsKey, gray);
    }
    return created;
}

// Rewrites target and black list for the next launch; an unknown mode changes neither key.
void writeLaunchConfig(const QString &version, int launchMode, const InstallRoot &root)
{
    if (!root.isValid()) {
        qInfo().noquote() << QStringLiteral("<Upgrade> not run from an install root, launch config untouched:%1")
                                 .arg(root.programDir());
        return;
    }
    qInfo().noquote()
        << QStringLiteral("<Upgrade> updateLaunchConfig version:%1, mode:%2").arg(version).arg(launchMode);
    const QString gray = readGrayVersions(root);
    QSettings launch(root.launchConfigPath(), QSettings::IniFormat);
    switch (launchMode) {
    case kLaunchModeNormal:
        // An empty target is read back by readLaunchTarget as none, and the gray versions become
        // the black list.
        launch.setValue(kTargetKey, QString());
        launch.setValue(kBlackListKey, gray);
        break;
    case kLaunchModeGray:
        // If the version is not deployed, the earlier target stays in place, but the black list is
        // still cleared.
        if (isVersionDeployed(version, root))
            launch.setValue(kTargetKey, version);
        launch.setValue(kBlackListKey, QString());
        break;
    case kLaunchModeGrayKeepBlackList:
        // Same target rule as the plain gray mode, but the gray versions stay black-listed.
        if (isVersionDeployed(version, root))
            launch.setValue(kTargetKey, version);
        launch.setValue(kBlackListKey, gray);
        break;
    default:
        break;
    }
}
