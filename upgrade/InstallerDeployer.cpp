/*
 * Turns a downloaded package into a version folder and prunes surplus ones. deploy() cleans up
 * first, then checks the root, the version name and the target folder before it deletes or unpacks
 * anything there, and has the marker written only after a full extraction. That marker carries the
 * state between runs: a folder without it counts as a leftover, to be cleared by the next
 * deployment or removed by cleanOldVersions().
 */
#include "upgrade/InstallerDeployer.h"

#include "core/BuiltinSettings.h"
#include "upgrade/ZipReader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kDeployMarker = QStringLiteral("deploy.s");
const QString kGrayVersionsKey = QStringLiteral("grayVersions");
constexpr int kKeptPerKind = 2;

// On Windows a read-only file cannot be deleted, hence the added write bit. Whether setting it
// worked is not checked, because the remove that follows decides the result.
bool removeFile(const QFileInfo &info)
{
    // Owner write on the file itself; a link's target is never touched.
    if (!info.isSymLink())
        QFile::setPermissions(info.filePath(), info.permissions() | QFileDevice::WriteOwner);
    if (QFile::remove(info.filePath()))
        return true;
    qDebug().noquote() << QStringLiteral("remove file") + info.filePath() + QStringLiteral(" faild!");
    return false;
}

} // namespace

bool deleteDirTree(const QString &path)
{
    const QFileInfo self(path);
    // Tested before exists(), which follows links: a link whose target is gone would otherwise
    // pass as already deleted and make the parent's rmdir fail.
    if (self.isSymLink())
        return removeFile(self);
    if (!self.exists())
        return true;
    if (!self.isDir())
        return removeFile(self);

    // Without owner write and execute the folder's entries cannot be listed or removed.
    QFile::setPermissions(
        path, self.permissions() | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    bool ok = true;
    // Hidden and system entries must be listed too, since rmdir only removes an empty folder.
    const QFileInfoList entries
        = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // isDir() is also true for a link to a folder, so the link test keeps the recursion inside
        // this tree. The deletion stands left of "&& ok" so that it still runs after an earlier
        // failure.
        if (entry.isDir() && !entry.isSymLink())
            ok = deleteDirTree(entry.filePath()) && ok;
        else
            ok = removeFile(entry) && ok;
    }
    if (!QDir().rmdir(path)) {
        qDebug().noquote() << QStringLiteral("remove dir") + path + QStringLiteral(" faild!");
        ok = false;
    }
    return ok;
}

InstallerDeployer::InstallerDeployer()
    : InstallerDeployer(InstallRoot::ofRunningProgram(), appVersion())
{ }

InstallerDeployer::InstallerDeployer(const InstallRoot &root, const QString &runningVersion)
    : m_root(root)
    , m_runningVersion(runningVersion)
{ }

void InstallerDeployer::report(const QString &version, bool success)
{
    emit signal_taskFinish(version, success);
}

void InstallerDeployer::deploy(const QString &version, const QString &packagePath, bool isGray)
{
    qInfo().noquote() << QStringLiteral("deploy version:") + version;
    if (version.isEmpty() || packagePath.isEmpty()) {
        qCritical("invalid task");
        return;
    }
    // Runs before unpacking, so the new folder is not counted yet: with two deployed versions of
    // its kind kept, a third exists until the next clean-up.
    cleanOldVersions();
    m_lastVersion = version;
    m_lastPackagePath = packagePath;

    // Outside an install root (a developer build) nothing beside the program folder is written.
    if (!m_root.isValid()) {
        qCritical("get root dir error");
        report(version, false);
        return;
    }
    // The version names a folder: it must not lead anywhere else.
    if (!isValidVersionName(version)) {
        qCritical().noquote() << QStringLiteral("invalid version name:") + version;
        report(version, false);
        return;
    }
    const QString folder = m_root.versionDir(version);
    qInfo().noquote() << QStringLiteral("deploy path:") + folder;
    if (QFileInfo::exists(QDir(folder).filePath(kDeployMarker))) {
        qInfo().noquote() << QStringLiteral("already deploy:") + version;
        report(version, true);
        return;
    }
    // Reached when the program's own folder has no marker; the clearing step below would otherwise
    // delete the running program.
    if (QDir::cleanPath(folder) == m_root.programDir()) {
        qCritical().noquote() << QStringLiteral("deploy into the running version refused:") + folder;
        report(version, false);
        return;
    }
    qInfo().noquote() << QStringLiteral("clear path:") + folder;
    // Without a marker the folder may hold part of an earlier extraction, whose files must not mix
    // with the new ones.
    if (QFileInfo(folder).exists() && !deleteDirTree(folder)) {
        qCritical().noquote() << QStringLiteral("clear path error:") + folder;
        report(version, false);
        return;
    }
    if (!QDir().mkpath(folder)) {
        qCritical().noquote() << QStringLiteral("mkpath error:") + folder;
        report(version, false);
        return;
    }

    qInfo("unzip");
    ZipReader reader;
    const bool unzipped = reader.open(packagePath) && reader.extractAll(folder);
    // Closed before the package may be removed, as Windows does not delete a file that is still
    // open.
    reader.close();
    if (!unzipped) {
        qCritical("unzip error");
        // InstallerDownloadMgr::start() does not fetch a package whose final file exists, so a
        // broken one left there would block a new download.
        QFile::remove(packagePath);
        report(version, false);
        return;
    }
    qInfo("create deploy tag");
    report(version, writeDeployTag(version, folder, isGray, m_root));
}

void InstallerDeployer::cleanOldVersions()
{
    // Only a real install root has version folders of ours; beside a developer build they may be anything.
    if (!m_root.isValid())
        return;
    QStringList grayList = readGrayVersions(m_root).split(QLatin1Char(','));
    qInfo("clean old version install");
    const QStringList folders = listVersionFolders(m_root);
    const QString target = readLaunchTarget(m_root);
    const QString programFolder = QFileInfo(m_root.programDir()).fileName();
    qInfo().noquote() << QStringLiteral("installed version:") + folders.join(QLatin1Char(','));

    // The folder name is compared as well as the version, because the program may run from a
    // folder named differently from its own version.
    const auto isRunning = [&](const QString &name) { return name == m_runningVersion || name == programFolder; };
    const auto remove = [&](const QString &name) {
        qInfo().noquote() << QStringLiteral("remove version:") + name;
        const QString path = m_root.versionDir(name);
        if (!deleteDirTree(path))
            qCritical().noquote() << QStringLiteral("remove version error") + path;
    };

    int grayCount = 0;
    int otherCount = 0;
    for (const QString &name : folders) {
        if (!isVersionDeployed(name, m_root)) {
            if (!isRunning(name))
                remove(name);
            continue;
        }
        int &counter = grayList.contains(name) ? grayCount : otherCount;
        ++counter;
        if (counter <= kKeptPerKind || name == target || isRunning(name))
            continue;
        remove(name);
        grayList.removeAll(name);
    }
    QSettings versions(m_root.versionsConfigPath(), QSettings::IniFormat);
    versions.setValue(kGrayVersionsKey, grayList.join(QLatin1Char(',')));
}
