#include "upgrade/UpgradeMgr.h"

#include "upgrade/InstallRoot.h"

#include <QDebug>

void UpgradeMgr::init()
{
    qInfo() << "UpgradeMgr::init";
}

void UpgradeMgr::updateLaunchConfig(const QString &version, int launchMode)
{
    writeLaunchConfig(version, launchMode, InstallRoot::ofRunningProgram());
}

void UpgradeMgr::setPromptWidget(QWidget *) { }

void UpgradeMgr::removePromptWidget(QWidget *) { }

void UpgradeMgr::goCheck(bool) { }

void UpgradeMgr::stopDownloadBelowRatio() { }

void UpgradeMgr::resumeInstallerDownload() { }
