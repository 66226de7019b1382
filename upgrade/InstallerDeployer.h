// The deployment steps, run on the deploy thread: clean-up of surplus versions, unpacking a package
// into its version folder and the deploy marker written last.
#pragma once

#include "upgrade/InstallRoot.h"

#include <QObject>
#include <QString>

class InstallerDeployer : public QObject
{
    Q_OBJECT
public:
    // The install root and the running version are those of this program unless a test gives others.
    InstallerDeployer();
    InstallerDeployer(const InstallRoot &root, const QString &runningVersion);

    QString lastVersion() const { return m_lastVersion; }
    QString lastPackagePath() const { return m_lastPackagePath; }

public slots:
    // Reports exactly once through signal_taskFinish, except for an empty version or path.
    void deploy(const QString &version, const QString &packagePath, bool isGray);

signals:
    void signal_taskFinish(const QString &version, bool success);

public:
    // Keeps the two newest deployed gray and the two newest deployed other versions, the launch target
    // and the running version; removes undeployed folders. Does nothing outside an install root.
    void cleanOldVersions();

private:
    void report(const QString &version, bool success);

    InstallRoot m_root;
    QString m_runningVersion;
    QString m_lastVersion;
    QString m_lastPackagePath;
};

// True when the folder and everything in it are gone (or it never existed). A link is removed itself;
// nothing is followed through it, and permissions are changed only on real files and folders.
bool deleteDirTree(const QString &path);
