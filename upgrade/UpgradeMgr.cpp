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

void UpgradeMgr::setPromptWidget(QWidget *widget)
{
    m_promptWidget = widget;
}

void UpgradeMgr::removePromptWidget(QWidget *widget)
{
    if (m_promptWidget == widget)
        m_promptWidget = nullptr;
}

QWidget *UpgradeMgr::getPromptWidget() const
{
    return m_promptWidget;
}

void UpgradeMgr::goCheck(bool) { }

void UpgradeMgr::stopDownloadBelowRatio() { }

void UpgradeMgr::resumeInstallerDownload() { }
