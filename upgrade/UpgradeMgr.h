// Checks for new versions and drives silent or prompted upgrades.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

class UpgradeMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(UpgradeMgr)
public:
    void init() override;

    // The only writer of the launch configuration: target and blackList by launch mode
    // (InstallRoot.h); writes nothing unless the program runs from an install root.
    void updateLaunchConfig(const QString &version, int launchMode);

private:
    UpgradeMgr() = default;
};
