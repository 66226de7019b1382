// Checks for new versions and drives silent or prompted upgrades.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QPointer>
#include <QWidget>

class UpgradeMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(UpgradeMgr)
public:
    void init() override;

    // The only writer of the launch configuration: target and blackList by launch mode
    // (InstallRoot.h); writes nothing unless the program runs from an install root.
    void updateLaunchConfig(const QString &version, int launchMode);

    // The update prompt and the background installer download; no-ops until the upgrade flow exists.
    void setPromptWidget(QWidget *widget);
    void removePromptWidget(QWidget *widget);
    // The window that asked for the running check; null when none did.
    QWidget *getPromptWidget() const;
    void goCheck(bool manual);
    void stopDownloadBelowRatio();
    void resumeInstallerDownload();

signals:
    // A check found nothing newer than the running version.
    void signal_on_no_new_version();

private:
    UpgradeMgr() = default;

    QPointer<QWidget> m_promptWidget;
};
